#!/usr/bin/env bash
# A throw-away PostgreSQL primary with a streaming standby on 127.0.0.1, for the failover tests.
#   failover.sh start DIR PRIMARY_PORT STANDBY_PORT [sync|async]
#       a fresh primary in DIR/primary and its standby in DIR/standby (pg_basebackup -R);
#       with sync the standby is the primary's synchronous standby: a commit returns once the
#       standby has it. Prints the URL naming both servers.
#   failover.sh crash DIR      the primary stops at once, as a crash stops it
#   failover.sh promote DIR    the standby becomes the primary
#   failover.sh failover DIR   both, one after the other
#   failover.sh stop DIR       both servers stop
set -euo pipefail
action=$1
dir=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "PostgreSQL server programs not found (install the postgresql package)" >&2
  exit 1
fi

# The server refuses to run as root; it runs as the postgres user then.
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() { # DATA MODE
  if [ -f "$1/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$1" -m "$2" -w -t 30 stop >/dev/null 2>&1 || true
  fi
}

server_options() { # PORT
  echo "-c listen_addresses=127.0.0.1 -p $1 -k $dir -c fsync=off -c full_page_writes=off"
}

case "$action" in
start)
  primary_port=$3
  standby_port=$4
  mode=${5:-sync}
  stop_server "$dir/primary" immediate
  stop_server "$dir/standby" immediate
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
  as_owner "$bindir/initdb" -D "$dir/primary" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  sync_names=""
  [ "$mode" = sync ] && sync_names="-c synchronous_standby_names=*"
  # A commit is flushed to the primary's log (and, with sync, to the standby's) before it returns.
  as_owner "$bindir/pg_ctl" -D "$dir/primary" -l "$dir/primary.log" -w -t 60 \
    -o "$(server_options "$primary_port") -c synchronous_commit=on $sync_names" \
    start >/dev/null || { cat "$dir/primary.log" >&2; exit 1; }
  as_owner "$bindir/pg_basebackup" -D "$dir/standby" -h 127.0.0.1 -p "$primary_port" -U postgres \
    -R -X stream >"$dir/basebackup.log" 2>&1 || { cat "$dir/basebackup.log" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/standby" -l "$dir/standby.log" -w -t 60 \
    -o "$(server_options "$standby_port")" \
    start >/dev/null || { cat "$dir/standby.log" >&2; exit 1; }
  # Ready once the standby streams from the primary.
  for _ in $(seq 1 300); do
    streaming=$(as_owner "$bindir/psql" -h 127.0.0.1 -p "$primary_port" -U postgres -d postgres -Atc \
      "select count(*) from pg_stat_replication where state = 'streaming'" 2>/dev/null || echo 0)
    [ "$streaming" = 1 ] && break
    sleep 0.1
  done
  if [ "$streaming" != 1 ]; then
    echo "the standby does not stream from the primary" >&2
    cat "$dir/standby.log" >&2
    exit 1
  fi
  echo "postgresql://postgres@127.0.0.1:$primary_port,127.0.0.1:$standby_port/postgres?target_session_attrs=read-write"
  ;;
crash)
  stop_server "$dir/primary" immediate
  ;;
promote)
  as_owner "$bindir/pg_ctl" -D "$dir/standby" -w -t 60 promote >/dev/null \
    || { cat "$dir/standby.log" >&2; exit 1; }
  ;;
failover)
  "$0" crash "$dir"
  "$0" promote "$dir"
  ;;
stop)
  stop_server "$dir/primary" fast
  stop_server "$dir/standby" fast
  ;;
*)
  echo "usage: $0 start DIR PRIMARY_PORT STANDBY_PORT [sync|async] | crash|promote|failover|stop DIR" >&2
  exit 64
  ;;
esac
