#!/usr/bin/env bash
# Starts (or stops) the tests' own mail servers on 127.0.0.1: Dovecot for IMAP and an SMTP
# server (aiosmtpd) that delivers into the same maildir, each in a process group of its own.
# Their files live in a temporary folder (/tmp/kest-mail.*, removed at stop); DIR keeps the
# process groups and servers.env, which names the free ports picked at start for the tests.
#   mailservers.sh start DIR     a fresh folder, user "gatehall" with the password "plum"
#   mailservers.sh stop DIR
set -euo pipefail
action=$1
dir=$2
here=$(cd "$(dirname "$0")" && pwd)

stop_group() { # pid file
  local file=$1
  [ -f "$file" ] || return 0
  local pid
  pid=$(cat "$file")
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 -- "-$pid" 2>/dev/null || { rm -f "$file"; return 0; }
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$file"
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$action" in
start)
  "$0" stop "$dir"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  work=$(mktemp -d /tmp/kest-mail.XXXXXX)
  echo "$work" >"$dir/workdir"
  mkdir -p "$work/mail" "$work/run" "$work/state"
  command -v dovecot >/dev/null || { echo "dovecot not found (install dovecot-imapd)" >&2; exit 1; }
  # As root the mail processes and the SMTP server run as nobody: the maildir belongs to
  # nobody, in a temporary folder anyone may enter.
  if [ "$(id -u)" = 0 ]; then
    mail_user=nobody; mail_group=nogroup
    internal_user=dovecot; login_user=dovenull
    chmod 0755 "$work"
    chown "$mail_user:$mail_group" "$work/mail"
    as_mail=(runuser -u "$mail_user" --)
  else
    mail_user=$(id -un); mail_group=$(id -gn)
    internal_user=$mail_user; login_user=$mail_user
    as_mail=()
  fi
  uid=$(id -u "$mail_user"); gid=$(getent group "$mail_group" | cut -d: -f3)
  imap_port=$(free_port)
  smtp_port=$(free_port)
  while [ "$smtp_port" = "$imap_port" ]; do smtp_port=$(free_port); done

  echo "gatehall:{PLAIN}plum:$uid:$gid::$work/mail/gatehall::" >"$work/users"
  cat >"$work/dovecot.conf" <<CONF
base_dir = $work/run
state_dir = $work/state
log_path = $work/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_failure_delay = 0
auth_mechanisms = plain login
mail_location = maildir:$work/mail/%u
default_internal_user = $internal_user
default_internal_group = $(id -gn "$internal_user")
default_login_user = $login_user
first_valid_uid = 1
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $work/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $work/users
}
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = $imap_port
  }
  inet_listener imaps {
    port = 0
  }
}
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
CONF
  # Foreground, each server the leader of its own process group, so stop ends all of it.
  setsid dovecot -F -c "$work/dovecot.conf" >"$work/dovecot.out" 2>&1 &
  echo $! >"$dir/dovecot.pgid"
  setsid "${as_mail[@]}" /usr/bin/python3 "$here/smtpd.py" "$smtp_port" "$work/mail/gatehall" \
    gatehall plum >"$work/smtpd.log" 2>&1 </dev/null &
  echo $! >"$dir/smtpd.pgid"

  for port in "$imap_port" "$smtp_port"; do
    for _ in $(seq 100); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue 2
      sleep 0.1
    done
    echo "mail server on port $port did not start" >&2
    cat "$work/dovecot.log" "$work/dovecot.out" "$work/smtpd.log" >&2 2>/dev/null || true
    exit 1
  done
  cat >"$dir/servers.env" <<ENV
KEST_TEST_IMAP_PORT=$imap_port
KEST_TEST_SMTP_PORT=$smtp_port
KEST_TEST_DOVECOT_CONF=$work/dovecot.conf
ENV
  echo "imap://127.0.0.1:$imap_port smtp://127.0.0.1:$smtp_port"
  ;;
stop)
  stop_group "$dir/smtpd.pgid"
  stop_group "$dir/dovecot.pgid"
  if [ -f "$dir/workdir" ]; then
    work=$(cat "$dir/workdir")
    case "$work" in /tmp/kest-mail.*) rm -rf "$work" ;; esac
    rm -f "$dir/workdir"
  fi
  rm -f "$dir/servers.env"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 64
  ;;
esac
