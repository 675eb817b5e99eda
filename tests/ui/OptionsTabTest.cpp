// The "Options" tab: controls set from Options, every change written back with its
// side effect on the players, the preview button's picture, and the main window's
// close storing what the controls show.
#include "ImportSoundTestSupport.h"

#include "GraphicsSpeedButton.h"
#include "Main.h"
#include "MessageWindow.h"
#include "OptionsTab.h"
#include "SoundVolume.h"
#include "TimerTab.h"
#include "WaveOutTestDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <tuple>

using namespace peltaro;
using namespace importtest;

namespace {

// Stands in for the desktop: records what the program asks it to open.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so the first entry is the first link activated and the second is the
    // second. The folder checks at the end of the notice-link test depend on that order.
    QList<QUrl> Urls;
public slots:
    // setUrlHandler finds this by its name "Open" through Qt's meta-object system. It must stay a
    // slot with this name and a single const QUrl & parameter, or the desktop is asked instead and
    // nothing is recorded.
    void Open(const QUrl &Url) { Urls << Url; }
};

// A click on a check box's square, where a person clicks.
void Tick(QCheckBox *Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2)); }

// Each test starts with one sound, "Bell", added to SoundList and with the countdown stopped at 0.
// Tests that build the tab without a running countdown therefore get no tick player.
class OptionsTabTest : public UiFolders {
protected:
    void SetUp() override
    {
        UiFolders::SetUp();
        // With this one added, the sound combo has three entries and "Bell" is the last, at index
        // 2. The stored-options test relies on that count and index, and so does the End key in
        // the per-control table.
        SoundList.Add(QStringLiteral("Bell"));
        // A running countdown makes ticking "Play tick" open a tick player. Tests that want one
        // set TimerRunning themselves after this point.
        TimerRunning = false;
        TimerSeconds = 0;
    }
    void TearDown() override
    {
        // Cleared before the base fixture tears down, so no later test inherits a running
        // countdown.
        TimerRunning = false;
        UiFolders::TearDown();
    }

    // The tab as the main window makes it: after the options are loaded.
    std::unique_ptr<OptionsTab> MakeTab()
    {
        // No parent, so the unique_ptr alone owns the tab and deletes it when the test's variable
        // goes out of scope.
        auto Tab = std::make_unique<OptionsTab>(nullptr);
        // The geometry checks depend on this size. For example, LinkLabel1's rectangle works out
        // to (0, 394, 402, 60).
        Tab->resize(402, 454);
        // Shown so that geometry, the focus chain and mouse clicks behave as on screen. The test
        // that hides and re-shows the tab relies on the show to refresh the sound list.
        Tab->show();
        return Tab;
    }

    // A fresh test sound output for each test. The players the tab opens use it, and tests read
    // its volume and queued buffers per device handle.
    TTestWaveOut Output;
};

TEST_F(OptionsTabTest, ControlsShowTheStoredOptions)
{
    Options.StartUp = false;
    Options.Tray = true;
    Options.PlayTick = false;
    Options.TickIndex = 3;
    Options.TickVolume = 40;
    Options.AlertSound = true;
    Options.AlertSoundIndex = 2;
    Options.AlertSoundVolume = 70;
    Options.AlertText = true;
    Options.AlertTextString = QStringLiteral("Tea is ready");
    // Every option above differs from what the tab would show by default, so each control is seen
    // taking its value from Options.
    const auto Tab = MakeTab();

    EXPECT_EQ(Tab->cbxStarts->text(), QStringLiteral("Run this program when I log in"));
    EXPECT_FALSE(Tab->cbxStarts->isChecked());
    EXPECT_TRUE(Tab->cbxTray->isChecked());
    EXPECT_FALSE(Tab->cbxTick->isChecked());
    // The tick list has five fixed entries. The stored index 3 therefore selects "Tick 4".
    ASSERT_EQ(Tab->cmbTick->count(), 5);
    EXPECT_EQ(Tab->cmbTick->itemText(0), QStringLiteral("Tick 1"));
    EXPECT_EQ(Tab->cmbTick->itemText(4), QStringLiteral("Tick 5"));
    EXPECT_EQ(Tab->cmbTick->currentIndex(), 3);
    EXPECT_EQ(Tab->tbTick->value(), 40);
    // Three sounds: the ones the fixture's base provides plus "Bell", which is index 2.
    EXPECT_EQ(Tab->cmbSound->count(), 3);
    EXPECT_EQ(Tab->cmbSound->currentText(), QStringLiteral("Bell"));
    EXPECT_EQ(Tab->tbVolume->value(), 70);
    EXPECT_EQ(Tab->edText->text(), QStringLiteral("Tea is ready"));
    EXPECT_EQ(Tab->btnPlaySound->CurrentImage(), ImageSoundPlay);
    // NoFocus keeps the preview button out of the tab walk in the next test.
    EXPECT_EQ(Tab->btnPlaySound->focusPolicy(), Qt::NoFocus) << "outside the tab order";
    // The notice label fills the full width of the tab's bottom 60 pixels, so it follows the tab's
    // size.
    EXPECT_EQ(Tab->LinkLabel1->geometry(), QRect(0, Tab->height() - 60, Tab->width(), 60));
}

TEST_F(OptionsTabTest, ControlsSitAtTheirPlacesInTabOrder)
{
    const auto Tab = MakeTab();
    struct Place {
        const char *Name;
        QRect Rect;
    };
    // Expected rectangles in the tab's own coordinates. btnPlaySound sits just right of btnBrowse
    // (215 + 75 + 6 = 296) on nearly the same row.
    const Place Places[] = {
        {"cbxStarts", {16, 32, 240, 17}}, {"cbxTray", {16, 65, 240, 17}},   {"cbxTick", {16, 96, 240, 17}},
        {"cmbTick", {48, 119, 145, 21}},  {"cbxSound", {16, 200, 240, 17}}, {"cmbSound", {48, 223, 161, 21}},
        {"btnBrowse", {215, 221, 75, 25}}, {"cbxText", {16, 288, 240, 17}}, {"edText", {48, 311, 329, 21}},
        {"btnPlaySound", {296, 221, 25, 25}},
    };
    for (const Place &P : Places) {
        // Found by object name, so each control's objectName must equal its member name.
        const auto *W = Tab->findChild<QWidget *>(QString::fromUtf8(P.Name));
        ASSERT_NE(W, nullptr) << P.Name;
        EXPECT_EQ(W->geometry(), P.Rect) << P.Name;
    }
    // The track bars keep their right end at x = 310 and never run into their labels.
    for (const auto &[Bar, Label, Top] : {std::tuple{Tab->tbTick, Tab->Label2, 149}, std::tuple{Tab->tbVolume, Tab->Label3, 252}}) {
        // Both bars must end at x = 310, start at x = 90 or later, and start past the right end of
        // their label's preferred text width.
        EXPECT_EQ(Bar->y(), Top);
        EXPECT_EQ(Bar->x() + Bar->width(), 310);
        EXPECT_GE(Bar->x(), 90);
        EXPECT_GT(Bar->x(), Label->x() + Label->sizeHint().width());
        EXPECT_EQ(Label->text(), QStringLiteral("Volume:"));
    }

    // What Tab visits, from the first control round to it again.
    QStringList Order;
    // Walks the focus chain from the first check box. Only widgets that accept Tab focus and lie
    // inside the tab are recorded. The limit of 50 ends the walk if the chain never returns.
    QWidget *W = Tab->cbxStarts;
    do {
        if (W->focusPolicy() & Qt::TabFocus && Tab->isAncestorOf(W))
            Order << W->objectName();
        W = W->nextInFocusChain();
    } while (W != Tab->cbxStarts && Order.size() < 50);
    // tbTick comes right after cmbTick and tbVolume right after btnBrowse. The preview button is
    // absent because of its NoFocus policy.
    EXPECT_EQ(Order.join(' ').toStdString(),
              "cbxStarts cbxTray cbxTick cmbTick tbTick cbxSound cmbSound btnBrowse tbVolume cbxText edText LinkLabel1");
}

// All four combinations of the two alert check boxes. Each gets a new tab so the enabled states
// come from the stored options.
TEST_F(OptionsTabTest, DependentControlsAreEnabledByTheirCheckBoxes)
{
    for (const bool Sound : {false, true})
        for (const bool Text : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "sound " << Sound << ", text " << Text);
            Options.AlertSound = Sound;
            Options.AlertText = Text;
            // The previous iteration's tab has already been destroyed, so only one tab exists at a
            // time.
            const auto Tab = MakeTab();
            EXPECT_EQ(Tab->cmbSound->isEnabled(), Sound);
            EXPECT_EQ(Tab->btnBrowse->isEnabled(), Sound);
            EXPECT_EQ(Tab->edText->isEnabled(), Text);
            // The preview button stays enabled in every case: it can play the chosen sound even
            // when the alert sound is off.
            EXPECT_TRUE(Tab->btnPlaySound->isEnabled());
            EXPECT_TRUE(Tab->cmbTick->isEnabled()) << "Play tick disables nothing";

            // Both boxes are flipped. The dependent controls must follow the new check state, the
            // opposite of the stored one.
            Tick(Tab->cbxSound);
            Tick(Tab->cbxText);
            EXPECT_EQ(Tab->cmbSound->isEnabled(), !Sound);
            EXPECT_EQ(Tab->btnBrowse->isEnabled(), !Sound);
            EXPECT_EQ(Tab->edText->isEnabled(), !Text);
            EXPECT_TRUE(Tab->btnPlaySound->isEnabled());
        }
}

TEST_F(OptionsTabTest, EachControlWritesItsOption)
{
    struct Case {
        const char *Control;
        std::function<void(OptionsTab &)> Change;
        std::function<void()> Check;
    };
    // The checks reveal the defaults. Each check box is on by default, because one click turns it
    // off. cmbTick's End gives 4, the last of five. tbTick's Home gives 5, the bar's minimum.
    // cmbSound's End gives 2, the "Bell" entry. tbVolume's Left from 100 gives 99, a step of one.
    // Typing "!" after the default text gives "Timer alarm!".
    const Case Cases[] = {
        {"cbxStarts", [](OptionsTab &T) { Tick(T.cbxStarts); },
         [] { EXPECT_FALSE(Options.StartUp); }},
        {"cbxTray", [](OptionsTab &T) { Tick(T.cbxTray); },
         [] { EXPECT_FALSE(Options.Tray); }},
        {"cbxTick", [](OptionsTab &T) { Tick(T.cbxTick); },
         [] { EXPECT_FALSE(Options.PlayTick); }},
        {"cmbTick", [](OptionsTab &T) { QTest::keyClick(T.cmbTick, Qt::Key_End); },
         [] { EXPECT_EQ(Options.TickIndex, 4); }},
        {"tbTick", [](OptionsTab &T) { QTest::keyClick(T.tbTick, Qt::Key_Home); },
         [] { EXPECT_EQ(Options.TickVolume, 5); }},
        {"cbxSound", [](OptionsTab &T) { Tick(T.cbxSound); },
         [] { EXPECT_FALSE(Options.AlertSound); }},
        {"cmbSound", [](OptionsTab &T) { QTest::keyClick(T.cmbSound, Qt::Key_End); },
         [] { EXPECT_EQ(Options.AlertSoundIndex, 2); }},
        {"tbVolume", [](OptionsTab &T) { QTest::keyClick(T.tbVolume, Qt::Key_Left); },
         [] { EXPECT_EQ(Options.AlertSoundVolume, 99); }},
        {"cbxText", [](OptionsTab &T) { Tick(T.cbxText); },
         [] { EXPECT_FALSE(Options.AlertText); }},
        {"edText", [](OptionsTab &T) { QTest::keyClicks(T.edText, QStringLiteral("!")); },
         [] { EXPECT_EQ(Options.AlertTextString, QStringLiteral("Timer alarm!")); }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Control);
        // Back to the defaults for each case, so every change starts from the same known values.
        Options = TAppOptions{};
        const auto Tab = MakeTab();
        // The snapshot is taken after the tab is built, so anything written while it loads is not
        // counted as the control's change.
        const TAppOptions Before = Options;
        C.Change(*Tab);
        // Besides the case's own check, the sum below counts the changed fields and must be
        // exactly 1. A handler that also writes another option would fail here.
        C.Check();
        // Its own option and no other.
        EXPECT_EQ(static_cast<int>(Before.StartUp != Options.StartUp) + (Before.Tray != Options.Tray) +
                      (Before.PlayTick != Options.PlayTick) + (Before.TickIndex != Options.TickIndex) +
                      (Before.TickVolume != Options.TickVolume) + (Before.AlertSound != Options.AlertSound) +
                      (Before.AlertSoundIndex != Options.AlertSoundIndex) +
                      (Before.AlertSoundVolume != Options.AlertSoundVolume) + (Before.AlertText != Options.AlertText) +
                      (Before.AlertTextString != Options.AlertTextString),
                  1);
    }
}

TEST_F(OptionsTabTest, StoredValuesOutsideTheControlsStayUntilTheWindowCloses)
{
    Options.TickIndex = 9;
    Options.AlertSoundIndex = 7;
    Options.TickVolume = 150;
    Options.AlertSoundVolume = 2;
    // Both indices point past their lists (five ticks, three sounds). Both volumes lie outside the
    // bars' 5..100 range.
    const auto Tab = MakeTab();
    // A combo with no matching entry shows nothing, index -1. The bars clamp the volumes: 150
    // becomes 100 and 2 becomes 5.
    EXPECT_EQ(Tab->cmbTick->currentIndex(), -1);
    EXPECT_EQ(Tab->cmbSound->currentIndex(), -1);
    EXPECT_EQ(Tab->tbTick->value(), 100);
    EXPECT_EQ(Tab->tbVolume->value(), 5);
    // Loading the tab leaves the stored values alone. Only a control's own change, or the close,
    // writes them.
    EXPECT_EQ(Options.TickIndex, 9);
    EXPECT_EQ(Options.AlertSoundIndex, 7);

    // FormClose copies what every control shows into Options, so the out-of-range values become
    // -1, -1, 100 and 5.
    Tab->FormClose();
    EXPECT_EQ(Options.TickIndex, -1);
    EXPECT_EQ(Options.AlertSoundIndex, -1);
    EXPECT_EQ(Options.TickVolume, 100);
    EXPECT_EQ(Options.AlertSoundVolume, 5);
}

TEST_F(OptionsTabTest, PlayTickStartsAndStopsTheTickPlayer)
{
    struct Case {
        bool Running;
        bool PlayerAfterTicking;
    };
    // With the countdown running, ticking the box creates a tick player. With it stopped, only the
    // option changes. Unticking clears the option and leaves no player in both cases.
    for (const Case C : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(C.Running ? "countdown runs" : "countdown stopped");
        Options.PlayTick = false;
        TimerRunning = C.Running;
        const auto Tab = MakeTab();
        Tick(Tab->cbxTick);
        EXPECT_TRUE(Options.PlayTick);
        EXPECT_EQ(ActiveTickPlayer != nullptr, C.PlayerAfterTicking);
        Tick(Tab->cbxTick);
        EXPECT_FALSE(Options.PlayTick);
        EXPECT_EQ(ActiveTickPlayer, nullptr);
    }
}

TEST_F(OptionsTabTest, TickSoundAndVolumeChangeThePlayingTickAtOnce)
{
    // The tick player is made only for a running countdown.
    TimerRunning = true;
    const auto Tab = MakeTab();
    StartTickPlayer();
    ASSERT_NE(ActiveTickPlayer, nullptr);
    // A non-zero handle shows the player opened a device on the test output. Its volume and queue
    // are read through this handle below.
    const HWAVEOUT Device = ActiveTickPlayer->WaveOut();
    ASSERT_NE(Device, 0u);

    // Home takes the tick bar to its minimum of 5. The open device's volume must follow
    // immediately, encoded by VolumeWord.
    QTest::keyClick(Tab->tbTick, Qt::Key_Home);
    EXPECT_EQ(Output.Volume(Device), VolumeWord(5));

    // The queued buffers now hold the last tick sound, past its header.
    QTest::keyClick(Tab->cmbTick, Qt::Key_End);
    // Skips the 46 header bytes and takes the next 4096 bytes of "Tick5.wav". The size assertion
    // stops the test if the file is too short to give them.
    const QByteArray Tick5 = ReadAll(ResourcePath + QStringLiteral("Tick5.wav")).mid(46, 4096);
    ASSERT_EQ(Tick5.size(), 4096);
    const std::vector<const WAVEHDR *> Queue = Output.Queue(Device);
    ASSERT_FALSE(Queue.empty());
    // The front queued buffer begins with the new sound's data, so the change of sound reached the
    // device without a restart.
    EXPECT_EQ(std::memcmp(Queue.front()->lpData, Tick5.constData(), 4096), 0);
}

TEST_F(OptionsTabTest, AlertVolumeChangesAnyPlayingAlarmSound)
{
    const auto Tab = MakeTab();
    // Volume 100 at the start, so the PageDown below must lower it.
    PlayAlarmSound(1, 100, nullptr);  // not the preview: an alarm's own sound
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    QTest::keyClick(Tab->tbVolume, Qt::Key_PageDown);
    // The playing alarm's device volume follows the bar's new value. The next line confirms that
    // PageDown really moved the bar below 100.
    EXPECT_EQ(Output.Volume(ActiveAlarmPlayer->WaveOut()), VolumeWord(Tab->tbVolume->value()));
    EXPECT_LT(Tab->tbVolume->value(), 100);
}

TEST_F(OptionsTabTest, PreviewButtonPlaysStopsAndFollowsTheSound)
{
    Options.AlertSound = false;  // the preview plays whether the alert sound is on or not
    Options.AlertSoundIndex = 1;
    const auto Tab = MakeTab();
    // The picture, and the name a screen reader reads, say what a click does.
    auto Shows = [&Tab](const QImage *Image) {
        // The picture, the accessible name and the tool tip must all agree. The name is chosen
        // from the picture: "Stop sound" only for ImageSoundStop.
        const QString Name = Image == ImageSoundStop ? QStringLiteral("Stop sound") : QStringLiteral("Play sound");
        return Tab->btnPlaySound->CurrentImage() == Image && Tab->btnPlaySound->accessibleName() == Name &&
               Tab->btnPlaySound->toolTip() == Name;
    };
    EXPECT_TRUE(Shows(ImageSoundPlay));

    // The first click starts a preview of sound 1 through the alarm player, even though the alert
    // sound is off.
    QTest::mouseClick(Tab->btnPlaySound, Qt::LeftButton);
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Shows(ImageSoundStop));

    // A click while the preview plays stops it and frees the player.
    QTest::mouseClick(Tab->btnPlaySound, Qt::LeftButton);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Shows(ImageSoundPlay));

    // A click while another sound plays stops that one.
    PlayAlarmSound(0, 100, nullptr);
    // The picture showed Play for that sound, yet the click stops the player instead of starting a
    // preview. After the click the button still shows Play.
    QTest::mouseClick(Tab->btnPlaySound, Qt::LeftButton);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Shows(ImageSoundPlay));

    // A preview that ends by itself turns the picture back.
    QTest::mouseClick(Tab->btnPlaySound, Qt::LeftButton);
    // A new preview starts from the idle state.
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Shows(ImageSoundStop));
    const HWAVEOUT Device = ActiveAlarmPlayer->WaveOut();
    // Completes the device's queued buffer. The player ends through the event loop, so events are
    // pumped for up to 5000 ms until it is gone.
    Output.FinishNext(Device);
    ProcessUntil([] { return ActiveAlarmPlayer == nullptr; }, 5000);
    EXPECT_EQ(ActiveAlarmPlayer, nullptr);
    EXPECT_TRUE(Shows(ImageSoundPlay));
}

TEST_F(OptionsTabTest, BrowseStoresWhatTheSoundListShowsAfterTheImport)
{
    // With index 7 the sound combo shows nothing (-1). The cancelled browse below must store that
    // -1 in place of 7.
    Options.AlertSoundIndex = 7;  // no such item: the list shows none
    const auto Tab = MakeTab();

    // Cancelled: the index becomes the one the list shows.
    WhenModal(IsFileDialog, [](QWidget *W) { static_cast<QFileDialog *>(W)->reject(); });
    // The registered handler rejects the file dialog as soon as it opens modally, so this click
    // returns as a cancel.
    QTest::mouseClick(Tab->btnBrowse, Qt::LeftButton);
    EXPECT_EQ(Options.AlertSoundIndex, -1);

    // Imported: the new sound is the countdown's alert sound.
    PickFile(Source(QStringLiteral("Gong.mp3")));
    // This time the dialog picks "Gong.mp3". The import appends "Gong" after "Bell", at index 3.
    QTest::mouseClick(Tab->btnBrowse, Qt::LeftButton);
    // No message box: a new name is imported without a question.
    EXPECT_TRUE(Boxes.empty());
    ASSERT_EQ(Tab->cmbSound->count(), 4);
    EXPECT_EQ(Tab->cmbSound->itemText(3), QStringLiteral("Gong"));
    EXPECT_EQ(Options.AlertSoundIndex, 3);
}

TEST_F(OptionsTabTest, SoundImportedElsewhereIsOfferedAndReplacedInPlace)
{
    Options.AlertSoundIndex = 2;
    const auto Tab = MakeTab();
    // Hidden while the list changes, so the tab only learns of the new sound when it is shown
    // again.
    Tab->hide();
    // The alarm editor imports "Gong" meanwhile.
    SoundList.Add(QStringLiteral("Gong"));
    // Showing the tab rebuilds the combo with "Gong" appended. The selection stays on index 2.
    Tab->show();
    ASSERT_EQ(Tab->cmbSound->count(), 4);
    EXPECT_EQ(Tab->cmbSound->itemText(3), QStringLiteral("Gong"));
    EXPECT_EQ(Tab->cmbSound->currentIndex(), 2);

    // Its replacement through Browse selects it here and makes it the alert sound.
    SoundList.Add(QStringLiteral("Chime"));
    // "Chime" is already in the list, so importing "chime.mp3" asks "Overwrite?". The sound keeps
    // its place at index 4: the count stays 5 with no sixth entry, and that index becomes the
    // alert sound.
    PickFile(Source(QStringLiteral("chime.mp3")));
    QTest::mouseClick(Tab->btnBrowse, Qt::LeftButton);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Overwrite?"));
    EXPECT_EQ(Tab->cmbSound->count(), 5);
    EXPECT_EQ(Tab->cmbSound->currentText(), QStringLiteral("Chime"));
    EXPECT_EQ(Options.AlertSoundIndex, 4);
}

TEST_F(OptionsTabTest, NoticeLinksOpenTheDataAndResourceFolders)
{
    // File URLs go to Opened's slot instead of the desktop, so no folder window opens.
    TOpenedUrls Opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Opened, "Open");
    const auto Tab = MakeTab();
    const QString Text = Tab->LinkLabel1->text();
    // Two line breaks mean three lines of notice text.
    EXPECT_EQ(Text.count(QStringLiteral("<br>")), 2) << "three lines";
    QStringList Links;
    // Captures each href target, in the order the links appear in the text.
    const QRegularExpression Href(QStringLiteral("href=\"([^\"]+)\""));
    for (auto It = Href.globalMatch(Text); It.hasNext();)
        Links << It.next().captured(1);
    ASSERT_EQ(Links.size(), 2);
    // The signal is emitted directly, as a click on each link would do. The recorded order then
    // follows the text's order.
    for (const QString &Link : Links)
        emit Tab->LinkLabel1->linkActivated(Link);
    // The handler is removed before the checks, so later tests reach the real desktop again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(Opened.Urls.size(), 2);
    // Compared as QDir so a trailing separator does not matter. The first link is the data folder
    // and the second the resource folder.
    EXPECT_EQ(QDir(Opened.Urls[0].toLocalFile()), QDir(DataPath));
    EXPECT_EQ(QDir(Opened.Urls[1].toLocalFile()), QDir(ResourcePath));
    for (const QUrl &Url : Opened.Urls)
        EXPECT_TRUE(QFileInfo(Url.toLocalFile()).isDir()) << Url.toString().toStdString();
}

// Same fixture, a separate name for the tests that build the whole main window.
class OptionsInMainWindowTest : public OptionsTabTest {};

TEST_F(OptionsInMainWindowTest, ClosingTheWindowStoresValuesWhoseChangesWereNotHandled)
{
    auto Form = std::make_unique<TfrmQuorinexPeltaro>();
    ASSERT_NE(Form->OptionsPage, nullptr);
    // Both names refer to the same page object. Its tab in PageControl1 is labelled "Options".
    EXPECT_EQ(Form->TabSheet3, Form->OptionsPage);
    EXPECT_EQ(Form->PageControl1->tabText(Form->PageControl1->indexOf(Form->OptionsPage)), QStringLiteral("Options"));
    OptionsTab &Tab = *Form->OptionsPage;
    // Blocking every child's signals stops the setters below from running the change handlers.
    // Options therefore keep their defaults, which the TickVolume check confirms.
    for (QWidget *W : Tab.findChildren<QWidget *>())
        W->blockSignals(true);
    Tab.cbxStarts->setChecked(false);
    Tab.cbxTray->setChecked(false);
    Tab.cbxTick->setChecked(false);
    Tab.cmbTick->setCurrentIndex(2);
    Tab.tbTick->setValue(33);
    Tab.cbxSound->setChecked(false);
    Tab.cmbSound->setCurrentIndex(2);
    Tab.tbVolume->setValue(44);
    Tab.cbxText->setChecked(false);
    Tab.edText->setText(QStringLiteral("Stretch"));
    EXPECT_EQ(Options.TickVolume, 100) << "no change event ran";

    // Closing the window must copy every control's value into Options, including the ten set
    // silently above.
    Form->show();
    Form->close();
    EXPECT_FALSE(Options.StartUp);
    EXPECT_FALSE(Options.Tray);
    EXPECT_FALSE(Options.PlayTick);
    EXPECT_EQ(Options.TickIndex, 2);
    EXPECT_EQ(Options.TickVolume, 33);
    EXPECT_FALSE(Options.AlertSound);
    EXPECT_EQ(Options.AlertSoundIndex, 2);
    EXPECT_EQ(Options.AlertSoundVolume, 44);
    EXPECT_FALSE(Options.AlertText);
    EXPECT_EQ(Options.AlertTextString, QStringLiteral("Stretch"));
}

TEST_F(OptionsInMainWindowTest, CountdownAlertShowsTheStopPictureUntilItsSoundEnds)
{
    Options.AlertText = false;
    // Sound 1 plays for the alarm. AlertText is off, so no message box appears.
    Options.AlertSoundIndex = 1;
    auto Form = std::make_unique<TfrmQuorinexPeltaro>();
    TGraphicsSpeedButton *Button = Form->OptionsPage->btnPlaySound;
    EXPECT_EQ(Button->CurrentImage(), ImageSoundPlay);

    // Posted to the window's handle, as the countdown's last second does. sendPostedEvents then
    // delivers it and the alarm sound starts.
    ASSERT_TRUE(PostMessage(Form->Handle(), WMTimerAlarm, 0, 0));
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(ActiveAlarmPlayer, nullptr);
    EXPECT_EQ(Button->CurrentImage(), ImageSoundStop);
    EXPECT_EQ(Button->accessibleName(), QStringLiteral("Stop sound"));

    // Ending the queued buffer ends the sound. Once the player is gone, the button goes back to
    // Play with its matching name.
    Output.FinishNext(ActiveAlarmPlayer->WaveOut());
    ProcessUntil([] { return ActiveAlarmPlayer == nullptr; }, 5000);
    EXPECT_EQ(Button->CurrentImage(), ImageSoundPlay);
    EXPECT_EQ(Button->accessibleName(), QStringLiteral("Play sound"));
}

} // namespace

#include "OptionsTabTest.moc"
