/*
 * Tests the signal-to-noise window TForm3 through its named child widgets, its handlers and its
 * settings file, running each test under a decimal-comma and a decimal-point locale. The fixture
 * works in a temporary directory, collects error reports in a list and gives the form a fake
 * frame, so a test can compare screen texts, Inputs() and file bytes. The usual path is
 * FormActivate to load and show, Enter to take a text and recompute, Leave to report a missing
 * result, and Deactivate to save. Within a test, the file and the form's memory of a failed save
 * carry over between activations.
 */
#include "snr/EME_SN.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakeFrame.h"
#include "ScopedAppState.h"
#include "common/Errors.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/MainFrame.h"
#include "platform/Panel.h"

namespace {

// One parameter of the suite. The name becomes the suffix of the generated test names, so it must
// hold only letters, digits and underscores and be unique in the list.
struct LocaleCase {
    const char* name;
    QLocale locale;
    // Kept by hand beside the locale and must match its decimal separator, because L() builds the
    // expected texts from this character and not from the QLocale.
    QChar separator;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LocaleCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The lines a fresh window writes with the default inputs.
const char* const DefaultFileLines[] = {
    "144 MHz",
    " 2.51500000000000E+0002",
    " 2.00000000000000E+0002",
    " 1.50000000000000E+0000",
    " 2.21000000000000E+0001",
    " 2.00000000000000E-0001",
    " 1.70000000000000E+0002",
    " 7.50000000000000E+0002",
    " 2.21000000000000E+0001",
    " 5.00000000000000E-0001",
};

// Ends every line with CR LF, the last one too, so the result can be compared byte for byte with a
// saved file. An empty list gives an empty string.
std::string FileOf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Returns a fresh copy, so a test can overwrite single lines and pass the rest to FileOf. Index 0
// is the band and index n the value of entry Edit n: lines[7] is the transmit power in Edit7.
std::vector<std::string> DefaultLines()
{
    return {std::begin(DefaultFileLines), std::end(DefaultFileLines)};
}

// Holds one window and its surroundings for one test. Members are destroyed in reverse order of
// declaration, so the form, declared last, goes before the frame and the error list that its
// context refers to.
class SnWindowTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; resetting a form that
        // was never made does nothing.
        ASSERT_TRUE(dir.isValid());
        // The settings file is opened by its bare name, so the current directory decides where it
        // lies. A new directory means that each test starts without a file.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        // Set before the form is constructed, so that the window works under this locale from its
        // constructor on.
        QLocale::setDefault(GetParam().locale);
        // Reports land in the list instead of a box that would wait for a user. The lambda
        // captures the fixture, so it must not be called after the fixture is gone.
        saved.Context().errorReporter = [this](const QString& message) { errors.push_back(message); };
        // Odd sizes put the centred position on a half: it goes to the even pixel.
        frame.width = 1281;
        frame.height = 1025;
        frame.rowHeight = 62;
        // The reporter and the frame are in the context before the form is built from it.
        saved.Context().frame = &frame;
        form = std::make_unique<TForm3>(nullptr, saved.Context());
    }

    void TearDown() override
    {
        // Destroys the window while the frame, the error list and the temporary directory still
        // exist.
        form.reset();
    }

    // A text with the locale's separator in place of each ','.
    QString L(const char* text) const
    {
        // Expected texts are written once with a comma: "251,5" stays as it is under the comma
        // locale and becomes "251.5" under the point locale. Every comma is replaced, so the text
        // cannot hold one for another purpose.
        QString s = QString::fromLatin1(text);
        s.replace(QLatin1Char(','), GetParam().separator);
        return s;
    }

    bool CommaLocale() const { return GetParam().separator == QLatin1Char(','); }

    template <typename W>
    W* Find(const char* name) const
    {
        // The search goes by object name and type, so renaming a widget in the form breaks the
        // tests. EXPECT is used because an ASSERT macro returns without a value and cannot stand
        // in a function that returns one.
        W* widget = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString Text(const char* editName) const { return Find<QLineEdit>(editName)->text(); }

    // Transmit power in dBW, noise temperature in K, noise power in dBW and signal to noise in dB,
    // in that order; ResultsOf takes its arguments in the same order.
    QStringList Results() const { return {Text("Edit10"), Text("Edit11"), Text("Edit12"), Text("Edit13")}; }

    QStringList ResultsOf(const char* a, const char* b, const char* c, const char* d) const
    {
        return {L(a), L(b), L(c), L(d)};
    }

    // Puts text into an entry and releases a cursor key in it, as after an
    // edit the user ends by moving the cursor.
    void Enter(const char* editName, const QString& text)
    {
        QLineEdit* edit = Find<QLineEdit>(editName);
        // setText sends no key event, so on its own it leaves the form's inputs as they were. The
        // press and release of End after it make the form take the text, and End changes no
        // character.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_End);
    }

    // Deactivates the window as the frame does, which reports a failure.
    void Deactivate()
    {
        // FormDeactivate throws when a save fails. RunGuarded turns that into a report in the
        // list, so tests count entries there instead of catching exceptions.
        RunGuarded([&] { form->FormDeactivate(); });
    }

    // The user leaves the entry for the next one.
    void Leave(const char* editName)
    {
        // The event is sent straight to the entry, so this works while the window is hidden and no
        // widget has the real focus.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Find<QLineEdit>(editName), &focusOut);
    }

    // What the four result fields show together while the inputs have no result; they are never
    // expected to be partly filled.
    static QStringList Unavailable() { return QStringList(4, QStringLiteral("n/a")); }

    QString Errors() const { return errors.join(QLatin1Char('\n')); }

    static void WriteFile(const std::string& bytes)
    {
        QFile file(QString::fromLatin1(SettingsFileName));
        // Opened without the Text flag, so the bytes reach the disk as given and CR LF is not
        // translated. The QFile closes at the end of the scope, before the form reads the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    static std::string ReadFile()
    {
        QFile file(QString::fromLatin1(SettingsFileName));
        // Failing to open gives a marker instead of an empty string, so a missing file cannot be
        // mistaken for an empty one.
        if (!file.open(QIODevice::ReadOnly))
            return "<no file>";
        return file.readAll().toStdString();
    }

    ScopedAppState saved;
    QTemporaryDir dir;
    FakeFrame frame;
    QStringList errors;
    std::unique_ptr<TForm3> form;
};

TEST_P(SnWindowTest, FirstActivationWithoutFileShowsTheDefaults)
{
    // The temporary directory is still empty, so the values come from the form itself.
    form->FormActivate();

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("144 MHz"));
    const char* const edits[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"};
    // The patterns differ by entry: bandwidth and power show whole numbers, the others one
    // decimal, which is why 170 appears as "170,0" but 750 as "750".
    const char* const shown[] = {"251,5", "200", "1,5", "22,1", "0,2", "170,0", "750", "22,1", "0,5"};
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(edits[i]);
        EXPECT_EQ(Text(edits[i]), L(shown[i]));
    }
    // 10 log 750 = 28.75 dBW. The noise temperature is 170 + 290 * (10^((1.5 + 0.2) / 10) - 1) =
    // 308.94 K, which over 200 Hz is -228.6 + 24.90 + 23.01 = -180.69 dBW. The ratio is 28.75 -
    // 0.5 + 22.1 - 251.5 + 22.1 + 180.69 = 1.64 dB. The results expected in the other tests follow
    // from the same sums.
    EXPECT_EQ(Results(), ResultsOf("28,75", "308,94", "-180,69", "1,64"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("S/N Calculator"));
    EXPECT_EQ(form->size(), QSize(536, 700));
    // (1281 - 536) / 2 = 372.5 and (1025 - 700) / 2 = 162.5 both go to even.
    EXPECT_EQ(form->pos(), QPoint(372, 162));
    // Calling the handler directly lays out and fills the window but does not show it.
    EXPECT_FALSE(form->isVisible());
}

TEST_P(SnWindowTest, DeactivationWritesTheDefaultFile)
{
    form->FormActivate();
    Deactivate();

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const std::string bytes = ReadFile();
    // The band line takes 7 + 2 bytes and each of the nine numbers 23 + 2, so 9 + 9 * 25 = 234.
    // The size is checked apart from the content because a wrong line end is hard to see in a text
    // difference.
    EXPECT_EQ(bytes.size(), 234u);
    EXPECT_EQ(bytes, FileOf(DefaultLines()));
}

TEST_P(SnWindowTest, LayoutFillsTheWindowAtActivation)
{
    // A size that is wrong in both directions, so the geometry below can only be right if
    // activation sets the size and lays out the panels again.
    form->resize(300, 900);
    form->FormActivate();

    EXPECT_EQ(Find<TPanel>("Panel3")->geometry(), QRect(0, 0, 536, 40));
    // The four panels stack without a gap: heading 40, inputs 427, heading 40 and results 193 add
    // up to the 700 pixels of the window.
    EXPECT_EQ(Find<TPanel>("Panel1")->geometry(), QRect(0, 40, 536, 700 - 40 - 40 - 193));
    EXPECT_EQ(Find<TPanel>("Panel4")->geometry(), QRect(0, 700 - 193 - 40, 536, 40));
    EXPECT_EQ(Find<TPanel>("Panel2")->geometry(), QRect(0, 700 - 193, 536, 193));
    EXPECT_EQ(Find<TPanel>("Panel3")->accessibleName(), QStringLiteral("Enter System Data "));
    EXPECT_EQ(Find<TPanel>("Panel4")->accessibleName(), QStringLiteral("Calculated Values"));

    // Each row: its label, entry and unit on one line, left to right, inside
    // the window.
    struct Row {
        const char* label;
        const char* caption;
        const char* edit;
        const char* unitLabel;
        const char* unit;
        // True for Edit1 and the four results. The path loss is read-only because it follows from
        // the band chooser, not from typing.
        bool readOnly;
    };
    const Row rows[] = {
        {"Label1", "Path Loss (Perigee)", "Edit1", "Label10", "dB", true},
        {"Label2", "Receiver IF Bandwidth", "Edit2", "Label11", "Hz", false},
        {"Label3", "Pre-Amplifier Noise Figure", "Edit3", "Label12", "dB", false},
        {"Label4", "Receive Antenna Gain", "Edit4", "Label13", "dBi", false},
        {"Label5", "Receive Cable Loss", "Edit5", "Label14", "dB", false},
        {"Label6", "Antenna Noise Temperature", "Edit6", "Label15", "K", false},
        {"Label7", "Transmit Output Power", "Edit7", "Label16", "W", false},
        {"Label8", "Transmit Antenna Gain", "Edit8", "Label17", "dBi", false},
        {"Label9", "Transmit Cable Loss", "Edit9", "Label18", "dB", false},
        {"Label19", "Transmit Output Power", "Edit10", "Label23", "dBW", true},
        {"Label20", "System Noise Temperature", "Edit11", "Label24", "K", true},
        {"Label21", "Receiver Noise Power", "Edit12", "Label25", "dBW", true},
        {"Label22", "Signal/Noise Ratio", "Edit13", "Label26", "dB", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit);
        auto* label = Find<QLabel>(row.label);
        auto* edit = Find<QLineEdit>(row.edit);
        auto* unit = Find<QLabel>(row.unitLabel);
        EXPECT_EQ(label->text(), QString::fromLatin1(row.caption));
        EXPECT_EQ(unit->text(), QString::fromLatin1(row.unit));
        EXPECT_EQ(edit->size(), QSize(121, 29));
        EXPECT_EQ(label->y(), edit->y());
        EXPECT_EQ(unit->y(), edit->y());
        // QRect::right() is x + width - 1, so a label that ends exactly where its entry begins
        // passes.
        EXPECT_LE(label->geometry().right(), edit->x());
        EXPECT_LE(edit->geometry().right(), unit->x());
        // Uses the width the unit text needs, not the width its label was given, so a unit that
        // would run over the window's edge is caught even if its label is narrower.
        EXPECT_LE(unit->x() + unit->sizeHint().width(), 536);
        // Captions are not cut off.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_EQ(edit->isReadOnly(), row.readOnly);
        EXPECT_EQ(edit->cursor().shape(), row.readOnly ? Qt::ForbiddenCursor : Qt::IBeamCursor);
    }
    auto* combo = Find<QComboBox>("ComboBox1");
    EXPECT_TRUE(combo->isEditable());
    // Fatal on failure, because the loop below indexes four items.
    ASSERT_EQ(combo->count(), 4);
    const char* const bands[] = {"144 MHz", "432 MHz", "1296 MHz", "2304 MHz"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(combo->itemText(i), QString::fromLatin1(bands[i]));
    EXPECT_LE(Find<QLabel>("Label1")->geometry().right(), combo->x());
}

// One entry edited after the first activation, and what the results show.
struct EntryCase {
    const char* name;
    const char* edit;
    const char* typed;
    std::function<double(const LinkBudget&)> field;
    double expectedField;
    const char* results[4];  // nullptr: unchanged defaults
    const char* error;       // nullptr: none; otherwise its start
};

TEST_P(SnWindowTest, KeyReleaseTakesTheEntryAndRecomputes)
{
    const EntryCase cases[] = {
        {"doubled power", "Edit7", "1500", [](const LinkBudget& b) { return b.TransmitPower; }, 1500.0,
         {"31,76", "308,94", "-180,69", "4,65"}, nullptr},
        {"receive cable loss 1,2", "Edit5", "1,2", [](const LinkBudget& b) { return b.ReceiveCableLoss; }, 1.2,
         {"28,75", "420,01", "-179,36", "0,31"}, nullptr},
        {"bandwidth 900 is taken as it stands", "Edit2", "900", [](const LinkBudget& b) { return b.Bandwidth; },
         900.0, {"28,75", "308,94", "-174,16", "-4,89"}, nullptr},
        {"noise figure in exponent form", "Edit3", " 1,5e0 ", [](const LinkBudget& b) { return b.NoiseFigure; },
         1.5, {"28,75", "308,94", "-180,69", "1,64"}, nullptr},
        {"gain changes only the echo", "Edit4", "-3", [](const LinkBudget& b) { return b.ReceiveGain; }, -3.0,
         {"28,75", "308,94", "-180,69", "-23,46"}, nullptr},
        {"no bandwidth", "Edit2", "0", [](const LinkBudget& b) { return b.Bandwidth; }, 0.0, {},
         "Floating point division by zero"},
        {"antenna colder than the receiver is warm", "Edit6", "-200",
         [](const LinkBudget& b) { return b.AntennaTemperature; }, -200.0, {}, "Invalid floating point operation"},
        {"huge noise figure", "Edit3", "4000", [](const LinkBudget& b) { return b.NoiseFigure; }, 4000.0, {},
         "Floating point overflow"},
        {"empty entry keeps the field", "Edit7", "", [](const LinkBudget& b) { return b.TransmitPower; }, 750.0,
         {}, "Transmit Output Power: '' is not a valid floating point value"},
        {"stray letter keeps the field", "Edit9", "0,5x", [](const LinkBudget& b) { return b.TransmitCableLoss; },
         0.5, {}, "Transmit Cable Loss: '"},
        {"lone minus keeps the field", "Edit8", "-", [](const LinkBudget& b) { return b.TransmitGain; }, 22.1, {},
         "Transmit Antenna Gain: '-' is not a valid floating point value"},
    };

    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps one edit from reaching the next. No case deactivates
        // its window, so no settings file is written that the next one would load.
        form = std::make_unique<TForm3>(nullptr, saved.Context());
        form->FormActivate();
        errors.clear();

        // The typed text goes through L(), so "1,2" is a valid number under both locales. The
        // blanks and the exponent in " 1,5e0 " are accepted too.
        Enter(c.edit, L(c.typed));

        // While the text stays in the field nothing is reported: a text
        // without a result only leaves the results waiting.
        EXPECT_NEAR(c.field(form->Inputs()), c.expectedField, 1e-12);
        EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
        // A row with an empty results list has a null first element, and all four fields are then
        // expected to show n/a. This holds for texts that are no number as well as for numbers
        // without a result, such as bandwidth 0, whose logarithm does not exist.
        if (c.results[0] != nullptr)
            EXPECT_EQ(Results(), ResultsOf(c.results[0], c.results[1], c.results[2], c.results[3]));
        else
            EXPECT_EQ(Results(), Unavailable());

        // Leaving the field reports what has no result.
        Leave(c.edit);
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
        } else {
            // One report per field left, even though the edit and the leaving both saw the bad
            // value. The assertion is fatal because front() must not be called on an empty list.
            ASSERT_EQ(errors.size(), 1);
            // Compares only the start, because the message quotes the typed text: for "0,5x" the
            // quoted part differs between the locales.
            EXPECT_TRUE(errors.front().startsWith(QString::fromLatin1(c.error))) << errors.front().toStdString();
        }
        // Every entry but the edited one still shows and holds what it did.
        EXPECT_NEAR(form->Inputs().PathLoss, 251.5, 1e-12);
    }
}

// Typing a value from scratch passes through texts that are not numbers yet
// ("-", "") or have no result ("0" W); none of them stops the typing.
TEST_P(SnWindowTest, TypingFromScratchIsNeverInterrupted)
{
    struct Case {
        const char* name;
        const char* edit;
        const char* typed;
        std::function<double(const LinkBudget&)> field;
        double expected;
        const char* signalToNoise;
    };
    // Each text passes through states without a result: "-" is no number, "0" and "0," give no
    // power to take a logarithm of, and "1,5e" lacks its exponent.
    const Case cases[] = {
        {"negative gain", "Edit4", "-3", [](const LinkBudget& b) { return b.ReceiveGain; }, -3.0, "-23,46"},
        {"bandwidth", "Edit2", "25", [](const LinkBudget& b) { return b.Bandwidth; }, 25.0, "10,67"},
        {"power below one watt", "Edit7", "0,5", [](const LinkBudget& b) { return b.TransmitPower; }, 0.5,
         "-30,12"},
        {"power in exponent form", "Edit7", "1,5e3", [](const LinkBudget& b) { return b.TransmitPower; }, 1500.0,
         "4,65"},
        {"doubled power", "Edit7", "1500", [](const LinkBudget& b) { return b.TransmitPower; }, 1500.0, "4,65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form = std::make_unique<TForm3>(nullptr, saved.Context());
        form->FormActivate();
        QLineEdit* edit = Find<QLineEdit>(c.edit);
        // Select all and Backspace empty the entry by keys, as a user would, so the form sees a
        // release with the empty text before the first character arrives.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(Results(), Unavailable()) << "an empty entry";
        // Sends a press and a release for every character, so the form evaluates each intermediate
        // text.
        QTest::keyClicks(edit, L(c.typed));
        Leave(c.edit);

        // Checked after Leave, which would have reported a value without a result. The list is
        // therefore empty because the final text is good and the texts before it were not
        // reported.
        EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
        EXPECT_EQ(edit->text(), L(c.typed));
        EXPECT_NEAR(c.field(form->Inputs()), c.expected, 1e-12);
        EXPECT_EQ(Text("Edit13"), L(c.signalToNoise));
    }
}

// The key that closes an error box is released in the entry that has the
// focus. It was never pressed there, so it is no edit of it.
TEST_P(SnWindowTest, KeyReleasedWithoutItsPressIsNoEdit)
{
    form->FormActivate();
    // A power of 0 W is a valid number that goes into the inputs but has no logarithm, so leaving
    // the entry brings the first report.
    Enter("Edit7", QStringLiteral("0"));
    Leave("Edit7");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("Floating point division by zero"));

    QLineEdit* edit = Find<QLineEdit>("Edit7");
    // Changes the text without a key event, so the form still holds 0 W. If one of the releases
    // below counted as an edit, the inputs would jump to 1500.
    edit->setText(QStringLiteral("1500"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        QTest::sendKeyEvent(QTest::Release, edit, key, QString(), Qt::NoModifier);
        Leave("Edit7");
    }
    // Leaving the entry three more times adds no report either: the same failure is told once
    // until the entry is edited again.
    EXPECT_EQ(errors.size(), 1) << Errors().toStdString();
    // A tolerance of 0.0 demands exact equality.
    EXPECT_NEAR(form->Inputs().TransmitPower, 0.0, 0.0);
    EXPECT_EQ(Results(), Unavailable());

    // A key pressed and released in the entry is an edit.
    QTest::keyClick(edit, Qt::Key_End);
    EXPECT_NEAR(form->Inputs().TransmitPower, 1500.0, 1e-12);
    EXPECT_EQ(Text("Edit13"), L("4,65"));
}

TEST_P(SnWindowTest, TypingEachKeyRecomputes)
{
    form->FormActivate();
    QLineEdit* edit = Find<QLineEdit>("Edit7");
    edit->selectAll();
    // The first character replaces the selected text. Then 1, 15, 150 and 1500 are each complete
    // values with a result.
    QTest::keyClicks(edit, QStringLiteral("1500"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_NEAR(form->Inputs().TransmitPower, 1500.0, 1e-12);
    EXPECT_EQ(Text("Edit13"), L("4,65"));

    // An emptied entry keeps its field and the results wait, key after key,
    // without a box.
    edit->clear();
    // clear() sends no key event; releasing the cursor key is what makes the form look at the
    // empty text.
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(Results(), Unavailable());
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    EXPECT_NEAR(form->Inputs().TransmitPower, 1500.0, 1e-12);
    EXPECT_EQ(Results(), Unavailable());
}

TEST_P(SnWindowTest, ChoosingTheBandSetsThePathLoss)
{
    form->FormActivate();
    auto* combo = Find<QComboBox>("ComboBox1");
    // Two steps down the list: 432 MHz, then 1296 MHz.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);

    // The path loss shows in the locale's own form and takes effect in both.
    EXPECT_EQ(combo->currentText(), QStringLiteral("1296 MHz"));
    EXPECT_EQ(Text("Edit1"), L("270,5"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_NEAR(form->Inputs().PathLoss, 270.5, 1e-12);
    // The path loss rises from 251.5 to 270.5 dB, and the ratio falls by the same 19 dB, from 1.64
    // to -17.36.
    EXPECT_EQ(Text("Edit13"), L("-17,36"));

    const struct {
        int index;
        const char* shown;
        double pathLoss;
    } bands[] = {{0, "251,5", 251.5}, {1, "261,0", 261.0}, {3, "276,0", 276.0}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.shown);
        // QComboBox emits activated for choices made by the user, not for an index set by code, so
        // the handler is called by hand afterwards. Index 2 is left out because the two key
        // presses above already chose it.
        combo->setCurrentIndex(band.index);
        form->ComboBox1Click(combo);
        EXPECT_EQ(Text("Edit1"), L(band.shown));
        EXPECT_NEAR(form->Inputs().PathLoss, band.pathLoss, 1e-12);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    Deactivate();
    std::vector<std::string> lines = DefaultLines();
    // The last band of the loop was index 3, so its name and its 276 dB are what the save writes.
    lines[0] = "2304 MHz";
    lines[1] = " 2.76000000000000E+0002";
    EXPECT_EQ(ReadFile(), FileOf(lines));

    // A band chosen while the values have no result takes its path loss and
    // says why the results show n/a.
    Enter("Edit7", QStringLiteral("0"));
    combo->setCurrentIndex(0);
    // Choosing a band reports the missing result at once, without the entry being left first. That
    // is the single report expected below, since Enter alone reports nothing.
    form->ComboBox1Click(combo);
    EXPECT_NEAR(form->Inputs().PathLoss, 251.5, 1e-12);
    EXPECT_EQ(Results(), Unavailable());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("Floating point division by zero"));
}

TEST_P(SnWindowTest, TypedBandIsKeptAndLeavesThePathLoss)
{
    form->FormActivate();
    auto* combo = Find<QComboBox>("ComboBox1");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("10 GHz"));
    // The handler runs with a text that is not in the list: it must leave the path loss alone and
    // not add the text as a fifth item.
    form->ComboBox1Click(combo);

    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Text("Edit1"), L("251,5"));
    EXPECT_NEAR(form->Inputs().PathLoss, 251.5, 1e-12);
    EXPECT_EQ(combo->count(), 4);

    Deactivate();
    std::vector<std::string> lines = DefaultLines();
    lines[0] = "10 GHz";
    EXPECT_EQ(ReadFile(), FileOf(lines));

    // A second window in the same directory reads what the first one saved, which shows that a
    // band outside the list survives the way through the file.
    auto second = std::make_unique<TForm3>(nullptr, saved.Context());
    second->FormActivate();
    EXPECT_EQ(second->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText(), QStringLiteral("10 GHz"));
    EXPECT_EQ(second->Inputs().BandName, "10 GHz");
}

TEST_P(SnWindowTest, ShownPrecisionIsWhatTheNextSaveKeeps)
{
    form->FormActivate();
    Enter("Edit2", L("2500,7"));
    // The typed value counts in full; rounding to the shown pattern happens when the window is
    // next activated.
    EXPECT_NEAR(form->Inputs().Bandwidth, 2500.7, 1e-9);
    EXPECT_EQ(Text("Edit13"), L("-9,33"));

    Deactivate();
    std::vector<std::string> lines = DefaultLines();
    lines[2] = " 2.50070000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));

    form->FormActivate();
    EXPECT_EQ(Text("Edit2"), QStringLiteral("2501"));
    // After reading the file the entry shows 2501 while the computation still uses 2500.7. The
    // shown ratio is the same for both, as they differ by about 0.0005 dB.
    EXPECT_NEAR(form->Inputs().Bandwidth, 2500.7, 1e-9);
    EXPECT_EQ(Text("Edit13"), L("-9,33"));

    Deactivate();
    // The save takes the number from the shown text, so 2500.7 becomes 2501 although nobody edited
    // it. The next test covers the exception, where the shown text is empty.
    lines[2] = " 2.50100000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SnWindowTest, ValueItsPatternShowsAsNothingIsSavedAsItStands)
{
    form->FormActivate();
    Enter("Edit7", L("0,4"));
    EXPECT_EQ(Text("Edit10"), L("-3,98"));
    Deactivate();
    std::vector<std::string> lines = DefaultLines();
    lines[7] = " 4.00000000000000E-0001";
    // This local hides the fixture member of the same name for the rest of the test.
    const std::string saved = FileOf(lines);
    EXPECT_EQ(ReadFile(), saved);

    // 0,4 W rounds to nothing through "#####": the entry shows empty, the
    // computation goes on with 0.4 W, and so does every later save.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form->FormActivate();
        EXPECT_EQ(Text("Edit7"), QString());
        EXPECT_EQ(Text("Edit10"), L("-3,98"));
        Deactivate();
        EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
        EXPECT_EQ(ReadFile(), saved);
    }

    // Another edit is saved beside it.
    form->FormActivate();
    Enter("Edit3", L("2,5"));
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    lines[3] = " 2.50000000000000E+0000";
    EXPECT_EQ(ReadFile(), FileOf(lines));
    // The settings file is the only file left in the directory, hidden ones included, so saving
    // leaves no temporary file behind.
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(SettingsFileName)});
}

// A save that fails names the field, keeps the file as it was and keeps
// every value the user typed in force, across activations, until a save
// succeeds.
TEST_P(SnWindowTest, FailedSaveKeepsTheTypedValuesUntilASaveSucceeds)
{
    form->FormActivate();
    // Puts a good file on disk first, so that the failed save below has something it could damage.
    Deactivate();
    const std::string saved = FileOf(DefaultLines());
    ASSERT_EQ(ReadFile(), saved);

    form->FormActivate();
    Enter("Edit3", L("2,5"));
    // An entry emptied by the user is an error when saving, unlike one that is empty because its
    // pattern shows the value as nothing.
    Enter("Edit7", QString());
    Deactivate();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("The settings were not saved: Transmit Output Power: '' is not a valid "
                                             "floating point value. The values shown stay in force until a save "
                                             "succeeds."));
    EXPECT_EQ(ReadFile(), saved);
    // Called without RunGuarded to show that the exception leaves the handler; nothing is added to
    // the error list this way.
    EXPECT_THROW(form->FormDeactivate(), ConversionError) << "the failure reaches the caller";

    errors.clear();
    // The file still holds 1.5 dB and 750 W. This activation must not read it, or the typed 2.5 dB
    // and the emptied entry would be lost.
    form->FormActivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    EXPECT_EQ(Text("Edit3"), L("2,5"));
    EXPECT_EQ(Text("Edit7"), QString());
    EXPECT_NEAR(form->Inputs().NoiseFigure, 2.5, 1e-12);
    // The empty entry left 750 W in the inputs, hence 28.75 dBW. A noise figure of 2.5 plus a
    // cable loss of 0.2 is 2.7 dB, which gives 170 + 290 * (10^0.27 - 1) = 420.01 K.
    EXPECT_EQ(Results(), ResultsOf("28,75", "420,01", "-179,36", "0,31"));

    Enter("Edit7", QStringLiteral("1000"));
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    std::vector<std::string> lines = DefaultLines();
    lines[3] = " 2.50000000000000E+0000";
    lines[7] = " 1.00000000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));

    // Saved: the next activation reads the file again.
    WriteFile(FileOf(DefaultLines()));
    form->FormActivate();
    EXPECT_EQ(Text("Edit3"), L("1,5"));
    EXPECT_EQ(Text("Edit7"), QStringLiteral("750"));
}

TEST_P(SnWindowTest, FileWithOnlyTheBandLineLoadsZeros)
{
    form->FormActivate();
    WriteFile("432 MHz\r\n");
    // No save has failed, so the second activation reads the file again. The numbers missing after
    // the band line load as 0 and are not reported as bad lines.
    form->FormActivate();

    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("432 MHz"));
    const char* const edits[] = {"Edit1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit8", "Edit9"};
    for (const char* edit : edits) {
        SCOPED_TRACE(edit);
        EXPECT_EQ(Text(edit), L("0,0"));
    }
    // The whole-number patterns of bandwidth and power show 0 as an empty text, where the
    // one-decimal patterns show "0,0".
    EXPECT_EQ(Text("Edit2"), QString());
    EXPECT_EQ(Text("Edit7"), QString());
    // Activation itself reports that zero power and zero bandwidth have no result; no entry has to
    // be left for that.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("Floating point division by zero"));
    EXPECT_EQ(Results(), Unavailable());
    EXPECT_NEAR(form->Inputs().TransmitPower, 0.0, 0.0);
    EXPECT_NEAR(form->Inputs().PathLoss, 0.0, 0.0);
}

TEST_P(SnWindowTest, HandWrittenFileIsReadAndABadLineKeepsItsField)
{
    form->FormActivate();
    // These edits are in force but not saved. The noise figure shows what a failing line leaves
    // standing, and the gain of 20 shows that a good line after it replaces the typed value.
    Enter("Edit3", L("2,5"));
    Enter("Edit4", L("20"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // Indented numbers, text after a blank, a plain decimal: all fine; the
    // decimal comma on the fourth line is not.
    WriteFile(FileOf({"432 MHz", "  261.0 dB", "500", "1,5", "23", "0.2", "170", "750", "22.1", "0.5"}));
    form->FormActivate();

    // The bad number brings one report and does not stop the reading.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("SNData.Dat, line 4: Invalid numeric input: '1,5' (a decimal point is "
                                             "needed). Pre-Amplifier Noise Figure keeps %1 dB; the next save "
                                             "writes that value in its place.")
                                  .arg(L("2,5")));
    EXPECT_EQ(form->Inputs().BandName, "432 MHz");
    EXPECT_NEAR(form->Inputs().PathLoss, 261.0, 1e-12);
    EXPECT_NEAR(form->Inputs().Bandwidth, 500.0, 1e-12);
    EXPECT_NEAR(form->Inputs().NoiseFigure, 2.5, 1e-12) << "the failing line keeps the field";
    EXPECT_NEAR(form->Inputs().ReceiveGain, 23.0, 1e-12) << "lines after it are read";
    // The window shows what it now holds.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("432 MHz"));
    EXPECT_EQ(Text("Edit2"), QStringLiteral("500"));
    EXPECT_EQ(Text("Edit3"), L("2,5"));
    EXPECT_EQ(Text("Edit4"), L("23,0"));
    // The kept 2.5 dB gives 420.01 K, which over 500 Hz is -175.38 dBW; then 28.75 - 0.5 + 22.1 -
    // 261 + 23 + 175.38 = -12.27 dB.
    EXPECT_EQ(Results(), ResultsOf("28,75", "420,01", "-175,38", "-12,27"));

    // The next save mends the file with the value the field kept.
    Deactivate();
    EXPECT_EQ(ReadFile(), FileOf({"432 MHz", " 2.61000000000000E+0002", " 5.00000000000000E+0002",
                                  " 2.50000000000000E+0000", " 2.30000000000000E+0001", " 2.00000000000000E-0001",
                                  " 1.70000000000000E+0002", " 7.50000000000000E+0002", " 2.21000000000000E+0001",
                                  " 5.00000000000000E-0001"}));

    errors.clear();
    // A leading plus sign and an exponent are accepted: "+2.21e1" is 22.1.
    WriteFile(FileOf({"1296 MHz", "  270.5 dB", "500", "1.5", "+2.21e1", "0.2", "170", "750", "22.1", "0.5"}));
    form->FormActivate();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Text("Edit1"), L("270,5"));
    EXPECT_EQ(Text("Edit2"), QStringLiteral("500"));
    EXPECT_EQ(Text("Edit4"), L("22,1"));
    EXPECT_EQ(Text("Edit13"), L("-21,34"));
}

TEST_P(SnWindowTest, FileThatCannotBeWrittenIsReportedAndNothingChanges)
{
    form->FormActivate();
    Enter("Edit2", L("300"));
    // A directory in the file's place: it can neither be replaced nor created.
    ASSERT_TRUE(QDir().mkdir(QString::fromLatin1(SettingsFileName)));
    errors.clear();

    Deactivate();

    ASSERT_EQ(errors.size(), 1);
    // Only the fixed start, the file name and the fixed end are compared, because the reason in
    // between may differ between systems.
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("The settings were not saved: "))) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().contains(QString::fromLatin1(SettingsFileName))) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().endsWith(QStringLiteral("The values shown stay in force until a save succeeds.")))
        << errors.front().toStdString();
    EXPECT_NEAR(form->Inputs().Bandwidth, 300.0, 1e-12);
    EXPECT_EQ(Text("Edit2"), QStringLiteral("300"));
    EXPECT_TRUE(QFileInfo(QString::fromLatin1(SettingsFileName)).isDir());
    // The filter lists files only, so the directory itself does not appear; an empty list means
    // that the failed save left no temporary file.
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList());

    // Back in the window the typed value is still in force; once the way is
    // clear it is saved.
    errors.clear();
    // The directory is still in the way, yet nothing is reported: with unsaved values in force the
    // activation does not try to read the file.
    form->FormActivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    EXPECT_EQ(Text("Edit2"), QStringLiteral("300"));
    ASSERT_TRUE(QDir().rmdir(QString::fromLatin1(SettingsFileName)));
    // Saves without a new edit, so the 300 Hz must have been remembered from the failed save.
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    std::vector<std::string> lines = DefaultLines();
    lines[2] = " 3.00000000000000E+0002";
    EXPECT_EQ(ReadFile(), FileOf(lines));
}

// A settings file that exists but cannot be read is never replaced by values
// that did not come from it; the window works with the defaults meanwhile.
TEST_P(SnWindowTest, FileThatCannotBeReadIsLeftAsItIs)
{
    // Here the obstacle exists before the first activation, so reading fails, where in the test
    // above it was writing.
    ASSERT_TRUE(QDir().mkdir(QString::fromLatin1(SettingsFileName)));
    form->FormActivate();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QString::fromLatin1(SettingsFileName))) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().endsWith(
        QStringLiteral("The file is left as it is: nothing is saved to it until it can be read.")))
        << errors.front().toStdString();
    EXPECT_EQ(Text("Edit7"), QStringLiteral("750"));
    EXPECT_EQ(Results(), ResultsOf("28,75", "308,94", "-180,69", "1,64"));

    errors.clear();
    Enter("Edit7", QStringLiteral("1000"));
    // Leaves the window without a save and without a report: the failure was told at activation
    // and is not repeated.
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    EXPECT_TRUE(QFileInfo(QString::fromLatin1(SettingsFileName)).isDir());

    // Readable again: read, and saved as usual.
    ASSERT_TRUE(QDir().rmdir(QString::fromLatin1(SettingsFileName)));
    WriteFile(FileOf(DefaultLines()));
    form->FormActivate();
    Enter("Edit2", QStringLiteral("300"));
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << Errors().toStdString();
    std::vector<std::string> lines = DefaultLines();
    lines[2] = " 3.00000000000000E+0002";
    // The power is 750 again. The 1000 W typed while the file could not be read gave way to the
    // file's value at the next activation.
    EXPECT_EQ(ReadFile(), FileOf(lines));
}

// Control characters in a typed band text never reach the file, where a line
// break would split it and the end-of-file mark 26 cut it short.
TEST_P(SnWindowTest, BandTextWithControlCharactersCannotSplitTheFile)
{
    // Each control character becomes one blank, so CR LF leaves two. The last text is written as
    // two literals because a hex escape takes every hex digit that follows and would swallow the
    // 3.
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"6 m\r\nband", "6 m  band"},
        {"23 cm\x1A", "23 cm "},
        {"\x1A" "3 cm\t", " 3 cm "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        form->FormActivate();
        // Gives a later line a value other than its default, so a shifted or shortened file shows
        // up as a wrong power.
        Enter("Edit7", QStringLiteral("1000"));
        Find<QComboBox>("ComboBox1")->setEditText(QString::fromLatin1(c.typed));
        Deactivate();
        std::vector<std::string> lines = DefaultLines();
        lines[0] = c.saved;
        lines[7] = " 1.00000000000000E+0003";
        EXPECT_EQ(ReadFile(), FileOf(lines));

        form->FormActivate();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(form->Inputs().BandName, c.saved);
        // These three come from the second, eighth and last line, so a split band line would put
        // wrong values into them.
        EXPECT_NEAR(form->Inputs().PathLoss, 251.5, 1e-12);
        EXPECT_NEAR(form->Inputs().TransmitPower, 1000.0, 1e-12);
        EXPECT_NEAR(form->Inputs().TransmitCableLoss, 0.5, 1e-12);
        // Removed so that the next case does not load the band saved by this one.
        QFile::remove(QString::fromLatin1(SettingsFileName));
    }
}

// Activation as the window system delivers it: a move or resize by the user
// lasts until the window is activated again, and every change of the active
// window saves the settings, closing included.
TEST_P(SnWindowTest, ActivationThroughTheWindowSystem)
{
    // A second window that takes over the activation, since the form saves when another window
    // becomes active.
    TForm other(nullptr, saved.Context());
    other.setObjectName(QStringLiteral("other"));
    other.resize(200, 100);
    const auto activate = [](QWidget* w) {
        w->show();
        w->raise();
        w->activateWindow();
    };

    activate(form.get());
    // The window system activates asynchronously, so the test waits for ActiveForm() to change
    // before it looks at anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == form.get(); }));
    EXPECT_EQ(form->pos(), QPoint(372, 162));
    EXPECT_EQ(form->size(), QSize(536, 700));
    EXPECT_EQ(Text("Edit13"), L("1,64"));

    // The band chooser takes the focus first, then the entries row by row.
    const char* const focusOrder[] = {"ComboBox1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8",
                                      "Edit9", "ComboBox1"};
    for (const char* name : focusOrder) {
        SCOPED_TRACE(name);
        QWidget* expected = form->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 1000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    form->move(10, 20);
    form->resize(400, 300);
    activate(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == &other; }));
    // The file appears without a call to Deactivate: activating the other window was enough.
    EXPECT_EQ(ReadFile(), FileOf(DefaultLines()));

    activate(form.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == form.get(); }));
    EXPECT_EQ(form->pos(), QPoint(372, 162));
    EXPECT_EQ(form->size(), QSize(536, 700));

    Enter("Edit7", QStringLiteral("1000"));
    // Closing saves the edit made just before, although no other window was activated in between.
    form->close();
    EXPECT_FALSE(form->isVisible());
    std::vector<std::string> lines = DefaultLines();
    lines[7] = " 1.00000000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Closing the window with an entry that cannot be saved keeps the window
// open with the box; the user mends the field and closes again.
TEST_P(SnWindowTest, ClosingWithAnInvalidEntryIsCancelledWithTheBox)
{
    form->show();
    // Makes the form the active one without waiting for the window system, which runs its
    // activation, so there is no call to FormActivate here.
    NoteActiveForm(form.get());
    Enter("Edit3", L("2,5"));
    Enter("Edit7", QString());

    form->close();
    // A close that fails must leave the window visible, or the user could not reach the entry to
    // mend it.
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("The settings were not saved: Transmit Output Power: ")))
        << errors.front().toStdString();
    EXPECT_EQ(ReadFile(), "<no file>");

    Enter("Edit7", QStringLiteral("1000"));
    form->close();
    EXPECT_FALSE(form->isVisible());
    // The count stays at 1: the second close saves and brings no further box.
    EXPECT_EQ(errors.size(), 1) << Errors().toStdString();
    std::vector<std::string> lines = DefaultLines();
    lines[3] = " 2.50000000000000E+0000";
    lines[7] = " 1.00000000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));
}

// Values whose save failed when the user left the window hold up the end of
// the program until they can be saved, however the program is closed.
TEST_P(SnWindowTest, UnsavedValuesHoldUpTheProgramsEnd)
{
    form->show();
    NoteActiveForm(form.get());
    Enter("Edit3", L("2,5"));
    Enter("Edit7", QString());
    // No window is active any more, as when the user changes to another program. The save fails
    // and is reported, but the form keeps the values.
    NoteActiveForm(nullptr);
    ASSERT_EQ(errors.size(), 1) << Errors().toStdString();
    EXPECT_EQ(ReadFile(), "<no file>");

    // Returns the form that refuses to close. It tries the save again on the way, which brings the
    // second report.
    EXPECT_EQ(QueryCloseForms(), form.get());
    EXPECT_EQ(errors.size(), 2) << Errors().toStdString();

    Enter("Edit7", QStringLiteral("1000"));
    // Null means that no form objects, and by then the values are on disk.
    EXPECT_EQ(QueryCloseForms(), nullptr);
    std::vector<std::string> lines = DefaultLines();
    lines[3] = " 2.50000000000000E+0000";
    lines[7] = " 1.00000000000000E+0003";
    EXPECT_EQ(ReadFile(), FileOf(lines));
}

// A result longer than its field shows from its start, not as a tail of
// zeros that reads as nothing; the whole value is in the tooltip and told to
// assistive technology.
TEST_P(SnWindowTest, ResultLongerThanItsFieldShowsFromItsStart)
{
    form->FormActivate();
    // 290 * 10^((500 + 0.2) / 10) is about 3.0367E52, a number with 53 digits before the separator
    // that still fits a double.
    Enter("Edit3", QStringLiteral("500"));
    QLineEdit* field = Find<QLineEdit>("Edit11");
    const QString text = field->text();
    ASSERT_GT(text.size(), 50);
    EXPECT_TRUE(text.startsWith(QStringLiteral("3036"))) << text.toStdString();
    // Makes sure that the text really is too wide for the field; otherwise the cursor position
    // would prove nothing.
    EXPECT_GT(field->fontMetrics().horizontalAdvance(text), field->width());
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(field->toolTip(), text);
    EXPECT_EQ(field->accessibleDescription(), text);

    // The short results follow the same rule, so the tooltip is right whatever the length.
    for (const char* name : {"Edit10", "Edit12", "Edit13"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Find<QLineEdit>(name)->toolTip(), Text(name));
        EXPECT_EQ(Find<QLineEdit>(name)->cursorPosition(), 0);
    }
}

// Assistive technology tells every control apart: the transmit power as an
// input and as a result, and the band chooser's own text field.
TEST_P(SnWindowTest, EveryControlHasAUniqueAccessibleName)
{
    form->FormActivate();
    QList<QWidget*> controls;
    // findChildren searches all levels, so it also finds the line edit inside the editable combo
    // box. With the 13 entries and the chooser itself that makes 15 controls.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>())
        controls << edit;
    controls << Find<QComboBox>("ComboBox1");
    ASSERT_EQ(controls.size(), 15);

    QStringList names;
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        const QString name = accessible->text(QAccessible::Name);
        SCOPED_TRACE(control->objectName().toStdString() + " " + name.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty());
        // Checked before the name is added, so each control is compared with all those before it.
        EXPECT_FALSE(names.contains(name));
        names << name;
    }
    const struct {
        const char* edit;
        const char* name;
    } expected[] = {
        {"Edit1", "Path Loss (Perigee) in dB"},
        {"Edit7", "Transmit Output Power in W"},
        {"Edit10", "Calculated Transmit Output Power in dBW"},
        {"Edit13", "Calculated Signal/Noise Ratio in dB"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.edit);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QLineEdit>(e.edit))->text(QAccessible::Name),
                  QString::fromLatin1(e.name));
    }
}

// QLocale::c() stands for the point locale because it does not depend on the settings of the
// machine that runs the tests.
const LocaleCase Locales[] = {
    {"comma", QLocale(QLocale::German, QLocale::Germany), QLatin1Char(',')},
    {"point", QLocale::c(), QLatin1Char('.')},
};

// Runs every TEST_P above once per locale and names the runs after LocaleCase::name. A further
// locale needs only a new row in the list.
INSTANTIATE_TEST_SUITE_P(Locales, SnWindowTest, ::testing::ValuesIn(Locales),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

} // namespace
