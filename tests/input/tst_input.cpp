// The keyboard rules of the fields: key filters typed through real fields, the mail-address
// check, and the Enter moves.
#include "desk/Form.h"
#include "input/Email.h"
#include "input/EnterMoves.h"
#include "input/KeyFilters.h"
#include "input/KeyRuleFilter.h"
#include "support/Keyboard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Lets KeyRule serve as the type of a QTest data column.
Q_DECLARE_METATYPE(kest::KeyRule)

class InputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rulesKeepTheirCodes_data();
    void rulesKeepTheirCodes();
    void typingThroughAField_data();
    void typingThroughAField();
    void movingKeysPassEveryRule_data();
    void movingKeysPassEveryRule();
    void enterPressesAFocusedButton();
    void isValidEmail_data();
    void isValidEmail();
    void enterMovesOnReleaseOrPress();
    void enterToAFieldThatCannotTakeFocus();
    void enterRunsAnAction();
    void anyKeyMoves();
};

void InputTest::rulesKeepTheirCodes_data()
{
    // A rule takes a key code by reference: it leaves a code it keeps unchanged and sets a code it
    // refuses to 0.
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<QList<int>>("refused");
    // lettersOnly keeps some codes above 127 and refuses others, so it goes by more than the ASCII
    // range.
    QTest::newRow("lettersOnly") << KeyRule(lettersOnly)
                                 << QList<int>{8,    65,   90,   91,     96,     97,    122,
                                               0xE9, 0xF1, 0xDF, 0x0939, 0x093F, 0x4E1C}
                                 << QList<int>{9,  13, 32,  45,   48,   57,     64,
                                               92, 95, 123, 0xA0, 0xD7, 0x2013, 0x0966};
    QTest::newRow("digitsOnly") << KeyRule(digitsOnly) << QList<int>{48, 53, 57}
                                << QList<int>{8, 13, 32, 47, 58, 65};
    QTest::newRow("newPasswordKeys")
        << KeyRule(newPasswordKeys) << QList<int>{33, 48, 64, 92, 97, 122, 126}
        << QList<int>{8, 32, 65, 77, 90, 91};
}

void InputTest::rulesKeepTheirCodes()
{
    QFETCH(KeyRule, rule);
    QFETCH(QList<int>, kept);
    QFETCH(QList<int>, refused);
    for (int code : kept) {
        // Copied because the rule writes into its argument; the result is then compared with the
        // original code.
        int key = code;
        rule(key);
        QVERIFY2(key == code, qPrintable(QStringLiteral("%1 refused").arg(code)));
    }
    for (int code : refused) {
        int key = code;
        rule(key);
        QVERIFY2(key == 0, qPrintable(QStringLiteral("%1 kept").arg(code)));
    }
}

void InputTest::typingThroughAField_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("extraKeys");
    QTest::addColumn<QString>("expected");
    // Each row gives the rule, the field's text before typing, what is typed, any further keys
    // pressed after, and the text left in the field.
    QTest::newRow("letters only") << KeyRule(lettersOnly) << QString() << QStringLiteral("a1-B")
                                  << QList<int>{} << QStringLiteral("aB");
    QTest::newRow("letters of every script")
        << KeyRule(lettersOnly) << QString() << QStringLiteral("José Nuñez, Gößl 2 हिंदी")
        << QList<int>{} << QStringLiteral("JoséNuñezGößlहिंदी");
    QTest::newRow("letters: backspace works")
        << KeyRule(lettersOnly) << QStringLiteral("abc") << QString()
        << QList<int>{Qt::Key_Backspace} << QStringLiteral("ab");
    QTest::newRow("digits only") << KeyRule(digitsOnly) << QString() << QStringLiteral("0a9 8")
                                 << QList<int>{} << QStringLiteral("098");
    // Home moves to the start and Delete then takes the first digit, so "123" becomes "23", while
    // Backspace did nothing.
    QTest::newRow("digits: backspace refused, delete works")
        << KeyRule(digitsOnly) << QStringLiteral("123") << QString()
        << QList<int>{Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Delete} << QStringLiteral("23");
    // The capital A and the blank are dropped from "Ab c9!", leaving "bc9!".
    QTest::newRow("password: no capitals or blanks")
        << KeyRule(newPasswordKeys) << QString() << QStringLiteral("Ab c9!") << QList<int>{}
        << QStringLiteral("bc9!");
    QTest::newRow("password: backspace refused")
        << KeyRule(newPasswordKeys) << QStringLiteral("abc") << QString()
        << QList<int>{Qt::Key_Backspace} << QStringLiteral("abc");
}

void InputTest::typingThroughAField()
{
    QFETCH(KeyRule, rule);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QList<int>, extraKeys);
    QFETCH(QString, expected);
    QWidget window;
    auto *field = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    KeyRuleFilter::install(field, rule);
    // setText sends no key events, so the start text goes in untouched by the filter.
    field->setText(start);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    clickInto(field);
    QVERIFY(field->hasFocus());
    // end(false) puts the cursor after the start text without selecting it. Typing then appends,
    // and Backspace removes the last character, so "abc" becomes "ab".
    field->end(false);
    typeKeys(field, typed);
    for (int key : extraKeys) {
        // A real keyboard's Delete types the DEL character (127), as X11 sends it.
        if (key == Qt::Key_Delete)
            pressDelete(field);
        else
            pressKey(field, Qt::Key(key));
    }
    QCOMPARE(field->text(), expected);
}

void InputTest::movingKeysPassEveryRule_data()
{
    QTest::addColumn<KeyRule>("rule");
    QTest::addColumn<QString>("keep"); // two characters the rule keeps
    QTest::newRow("letters only") << KeyRule(lettersOnly) << QStringLiteral("TL");
    QTest::newRow("digits only") << KeyRule(digitsOnly) << QStringLiteral("47");
    QTest::newRow("new password") << KeyRule(newPasswordKeys) << QStringLiteral("tl");
}

void InputTest::movingKeysPassEveryRule()
{
    // The rules were written for a keyboard handler that never saw Tab, Shift+Tab, the arrows,
    // Home, End or Delete: with each rule, those keys move and edit as in any field.
    QFETCH(KeyRule, rule);
    QFETCH(QString, keep);
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    KeyRuleFilter::install(first, rule);
    KeyRuleFilter::install(second, rule);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    clickInto(first);

    // "CHIEF" Tab "chief1234" is a user id and a password, not one text.
    typeKeys(&window, keep.left(1));
    pressTab(&window);
    QVERIFY(second->hasFocus());
    typeKeys(&window, keep.right(1));
    pressShiftTab(&window);
    QVERIFY(first->hasFocus());
    QCOMPARE(first->text(), keep.left(1));
    QCOMPARE(second->text(), keep.right(1));

    // Home, then a character at the start; End, Shift+Left selects the last, Delete removes it.
    first->setText(keep + keep);
    first->end(false);
    pressKey(&window, Qt::Key_Home);
    typeKeys(&window, keep.right(1));
    QCOMPARE(first->text(), keep.right(1) + keep + keep);
    pressKey(&window, Qt::Key_End);
    pressKey(&window, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(first->selectedText(), keep.right(1));
    pressDelete(first);
    QCOMPARE(first->text(), keep.right(1) + keep + keep.left(1));
    // Left then Right brings the cursor back to the end, so the arrows still move in both
    // directions.
    pressKey(&window, Qt::Key_Left);
    pressKey(&window, Qt::Key_Right);
    QCOMPARE(first->cursorPosition(), first->text().size());
}

void InputTest::enterPressesAFocusedButton()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    QPushButton *button = makeButton(&window, QStringLiteral("cmdGo"), QStringLiteral("Go"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(button);
    int presses = 0;
    // Counts clicks; Enter, keypad Enter and Space each press the focused button once.
    connect(button, &QPushButton::clicked, &window, [&presses] { ++presses; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    clickInto(field);
    pressTab(&window);
    QVERIFY(button->hasFocus());
    pressEnter(&window);
    QCOMPARE(presses, 1);
    pressKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(presses, 2);
    pressKey(&window, Qt::Key_Space);
    QCOMPARE(presses, 3);
    // A disabled button is not pressed, and Enter in a field presses nothing.
    button->setEnabled(false);
    clickInto(field);
    pressEnter(&window);
    QCOMPARE(presses, 3);
}

void InputTest::isValidEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // One row for each test of the check, in its order, then what it lets through.
    QTest::newRow("no @") << QStringLiteral("asha.example.com") << false;
    QTest::newRow("no dot") << QStringLiteral("asha@example") << false;
    // Together with the six-character row, this puts the length cutoff between five and six
    // characters.
    QTest::newRow("five characters") << QStringLiteral("a@b.c") << false;
    QTest::newRow("second @ after the first") << QStringLiteral("asha@ex@ample.com") << false;
    QTest::newRow("blank after @") << QStringLiteral("asha@exa mple.com") << false;
    QTest::newRow("no dot after @") << QStringLiteral("asha.rao@example") << false;
    QTest::newRow("double quote") << QStringLiteral("\"asha\"@example.com") << false;
    QTest::newRow("forbidden character") << QStringLiteral("asha!rao@example.com") << false;
    QTest::newRow("blank before @") << QStringLiteral("asha rao@example.com") << false;
    QTest::newRow("comma") << QStringLiteral("asha,rao@example.com") << false;
    QTest::newRow("two dots") << QStringLiteral("asha..rao@example.com") << false;
    // A null string is refused.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("seven characters") << QStringLiteral("ab@c.de") << true;
    QTest::newRow("six characters") << QStringLiteral("a@b.cd") << true;
    QTest::newRow("ordinary") << QStringLiteral("asha.rao@example.com") << true;
    QTest::newRow("dot right after @") << QStringLiteral("asha@.example") << true;
    QTest::newRow("trailing dot") << QStringLiteral("ab@c.de.") << true;
}

void InputTest::isValidEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    // Qualified because the test slot has the same name as the check.
    QCOMPARE(kest::isValidEmail(address), valid);
}

namespace {

// Holds two line edits, an editable combo and a button in one column, shown and made active on
// construction. Each Enter-move test builds its own Form and wires its own moves.
struct Form
{
    QWidget window;
    QLineEdit *first = new QLineEdit(&window);
    QLineEdit *second = new QLineEdit(&window);
    QComboBox *third = new QComboBox(&window);
    QPushButton *button = new QPushButton(QStringLiteral("Go"), &window);
    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(third);
        layout->addWidget(button);
        // Made editable so the combo takes focus and Enter as a typed field would.
        third->setEditable(true);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

void InputTest::enterMovesOnReleaseOrPress()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    // A move added without an On argument acts on the key release, as the first steps show; the
    // second field's move is set to act on the press.
    EnterMoves moves;
    moves.add(form.first, form.second);
    moves.add(form.second, form.third, EnterMoves::On::KeyPress);
    moves.add(form.third, form.button);
    clickInto(form.first);

    keyDown(&form.window, Qt::Key_Return);
    QVERIFY(form.first->hasFocus()); // key-up rule: nothing yet
    keyUp(&form.window, Qt::Key_Return);
    QVERIFY(form.second->hasFocus());

    keyDown(&form.window, Qt::Key_Enter);
    QVERIFY(form.third->hasFocus()); // key-press rule
    keyUp(&form.window, Qt::Key_Enter); // the release lands on the new field...
    QVERIFY(form.third->hasFocus()); // ...which does not take it as its own Enter
    // A whole press and release then moves the combo on to the button.
    pressKey(&form.window, Qt::Key_Enter);
    QVERIFY(form.button->hasFocus());

    clickInto(form.first);
    pressKey(&form.window, Qt::Key_A);
    QVERIFY(form.first->hasFocus()); // other keys do nothing
}

void InputTest::enterToAFieldThatCannotTakeFocus()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    EnterMoves moves;
    // Targets are tried in order, so the hidden second field is passed over for the button.
    moves.add(form.first, {form.second, form.button});
    // The combo's only target is the field hidden below, leaving it no target that can take focus.
    moves.add(form.third, form.second);
    form.second->hide();
    clickInto(form.first);
    pressEnter(&form.window);
    QVERIFY(form.button->hasFocus()); // the next target that can take it
    clickInto(form.third);
    pressEnter(&form.window);
    QVERIFY(form.third->hasFocus()); // none can: the focus stays
    QCOMPARE(form.third->count(), 0); // and Enter added nothing to the list
}

void InputTest::enterRunsAnAction()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    EnterMoves moves;
    int runs = 0;
    // One field carries both an action on the key press and a move on the release. The press runs
    // the action once and keeps focus; the release moves to the button without running the action
    // again.
    moves.addAction(
        form.second, [&runs] { ++runs; }, EnterMoves::On::KeyPress);
    moves.add(form.second, form.button);
    clickInto(form.second);
    keyDown(&form.window, Qt::Key_Return);
    QCOMPARE(runs, 1);
    QVERIFY(form.second->hasFocus());
    keyUp(&form.window, Qt::Key_Return);
    QCOMPARE(runs, 1);
    QVERIFY(form.button->hasFocus());
}

void InputTest::anyKeyMoves()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    EnterMoves moves;
    // addAnyKey moves on any key, here X, not only on Enter.
    moves.addAnyKey(form.first, form.button);
    clickInto(form.first);
    pressKey(&form.window, Qt::Key_X);
    QVERIFY(form.button->hasFocus());
}

QTEST_MAIN(InputTest)
#include "tst_input.moc"
