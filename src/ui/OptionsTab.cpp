/*
 * Builds the Options page at fixed positions and reads every value from the global Options before
 * any handler is connected, so that filling the controls writes nothing back. After that, each
 * handler stores its control's value in Options as soon as it changes, and some also act on it at
 * once: the tick player, the alarm volume, or whether a field is enabled. The alert-sound list
 * only grows, and only at its end, from SoundList. The preview button switches between playing and
 * stopping depending on ActiveAlarmPlayer. FormClose copies every control into Options one last
 * time when the window closes.
 */
#include "OptionsTab.h"

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Controls.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"
#include "ImportSound.h"
#include "TickPlayer.h"
#include "TimerTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

namespace peltaro {

const QString StartsCaption = QStringLiteral("Run this program when I log in");

namespace {

constexpr int NoticeHeight = 60;

// Every check box has the same left edge and size, so only its top differs from one box to the
// next.
QCheckBox *NewCheckBox(QWidget *Parent, const char *Name, const QString &Caption, int Top)
{
    auto *Box = new QCheckBox(Caption, Parent);
    Box->setObjectName(QLatin1String(Name));
    Box->setGeometry(16, Top, 240, 17);
    return Box;
}

// Both volume bars run from 5 to 100. QSlider clamps any value outside that range when it is set,
// so a stored volume of 0 shows as 5, and FormClose saves that 5.
QSlider *NewTrackBar(QWidget *Parent, const char *Name, int Top)
{
    auto *Bar = new QSlider(Qt::Horizontal, Parent);
    Bar->setObjectName(QLatin1String(Name));
    Bar->setGeometry(90, Top, 220, 25);
    Bar->setRange(5, 100);
    Bar->setValue(5);
    Bar->setTickPosition(QSlider::NoTicks);
    return Bar;
}

// Where Tahoma is missing, the desktop's wider one could run "Volume:"
// into its track bar: the bar then starts after the label and keeps its right end.
void KeepClearOf(QLabel *Label, QSlider *Bar)
{
    // For example, if the label is at x 48 and its text is 50 wide, Left is 102, which is past the
    // bar's x of 90. The bar then moves to x 102 with width 90 + 220 - 102 = 208, so its right end
    // stays at 310.
    const int Left = Label->x() + Label->sizeHint().width() + 4;
    if (Left > Bar->x())
        Bar->setGeometry(Left, Bar->y(), Bar->x() + Bar->width() - Left, Bar->height());
}

QString FolderLink(const QString &Folder, const QString &Text)
{
    // The folder becomes a fully encoded file URL. Both the URL and the link text are
    // HTML-escaped, so a path containing quotes or angle brackets cannot break the markup.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(QUrl::fromLocalFile(Folder).toString(QUrl::FullyEncoded).toHtmlEscaped(), Text.toHtmlEscaped());
}

} // namespace

QString OptionsNotice()
{
    return QStringLiteral("Alarms, options and imported sounds are kept in %1;<br>"
                          "alarms and options are saved there when the program closes.<br>"
                          "The built-in sounds and pictures are in %2.")
        .arg(FolderLink(DataPath, QStringLiteral("the data folder")),
             FolderLink(ResourcePath, QStringLiteral("the Resource folder")));
}

OptionsTab::OptionsTab(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TabSheet3"));

    // Made in tab order.
    cbxStarts = NewCheckBox(this, "cbxStarts", StartsCaption, 32);
    cbxTray = NewCheckBox(this, "cbxTray", QStringLiteral("Minimize to tray"), 65);
    cbxTick = NewCheckBox(this, "cbxTick", QStringLiteral("Play tick"), 96);

    cmbTick = new QComboBox(this);
    cmbTick->setObjectName(QStringLiteral("cmbTick"));
    cmbTick->setGeometry(48, 119, 145, 21);
    // This makes items "Tick 1" to "Tick 5". Their indices 0 to 4 are what Options.TickIndex
    // holds.
    for (int I = 1; I <= 5; ++I)
        cmbTick->addItem(QStringLiteral("Tick %1").arg(I));

    Label2 = NewLabel(this, "Label2", QStringLiteral("Volume:"), 48, 153);
    tbTick = NewTrackBar(this, "tbTick", 149);
    Label2->setBuddy(tbTick);
    KeepClearOf(Label2, tbTick);

    cbxSound = NewCheckBox(this, "cbxSound", QStringLiteral("Play sound to alert"), 200);

    cmbSound = new QComboBox(this);
    cmbSound->setObjectName(QStringLiteral("cmbSound"));
    cmbSound->setGeometry(48, 223, 161, 21);
    // The sounds are filled in before SetControlsFromOptions runs, so a stored AlertSoundIndex can
    // match an item.
    AddNewSounds();

    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(215, 221, 75, 25);

    Label3 = NewLabel(this, "Label3", QStringLiteral("Volume:"), 48, 256);
    tbVolume = NewTrackBar(this, "tbVolume", 252);
    Label3->setBuddy(tbVolume);
    KeepClearOf(Label3, tbVolume);

    cbxText = NewCheckBox(this, "cbxText", QStringLiteral("Text alert"), 288);

    edText = new QLineEdit(QStringLiteral("Timer alarm"), this);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setGeometry(48, 311, 329, 21);
    KeepWholeText(edText);

    LinkLabel1 = new QLabel(this);
    LinkLabel1->setObjectName(QStringLiteral("LinkLabel1"));
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Clicks are not opened by the label itself. They go to linkActivated and then to
    // LinkLabel1LinkClick.
    LinkLabel1->setOpenExternalLinks(false);
    LinkLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LinkLabel1->setText(OptionsNotice());

    btnPlaySound = NewImageButton(this, "btnPlaySound", QString(), QRect(296, 221, 25, 25));
    // This gives the button its stopped picture and tooltip before anything can play.
    PlaySoundStopped();

    SetControlsFromOptions();
    // The values must be set before the handlers are connected. Otherwise setValue and SelectItem
    // would emit valueChanged and currentIndexChanged, which reload the tick and change the alarm
    // volume during construction.
    ConnectHandlers();
}

OptionsTab::~OptionsTab() = default;

void OptionsTab::SetControlsFromOptions()
{
    // Before the handlers are connected: a stored index that no item has stays in
    // Options until the user picks an item or the window closes.
    cbxStarts->setChecked(Options.StartUp);
    cbxTray->setChecked(Options.Tray);
    cbxTick->setChecked(Options.PlayTick);
    SelectItem(cmbTick, Options.TickIndex);
    tbTick->setValue(Options.TickVolume);
    cbxSound->setChecked(Options.AlertSound);
    SelectItem(cmbSound, Options.AlertSoundIndex);
    tbVolume->setValue(Options.AlertSoundVolume);
    cbxText->setChecked(Options.AlertText);
    edText->setText(Options.AlertTextString);
    cmbSound->setEnabled(Options.AlertSound);
    btnBrowse->setEnabled(Options.AlertSound);
    edText->setEnabled(Options.AlertText);
}

void OptionsTab::ConnectHandlers()
{
    connect(cbxStarts, &QCheckBox::clicked, this, &OptionsTab::cbxStartsClick);
    connect(cbxTray, &QCheckBox::clicked, this, &OptionsTab::cbxTrayClick);
    connect(cbxTick, &QCheckBox::clicked, this, &OptionsTab::cbxTickClick);
    // currentIndexChanged also fires when code changes the selection, for example when an import
    // selects its new item. The check boxes use clicked, which setChecked never emits.
    connect(cmbTick, &QComboBox::currentIndexChanged, this, &OptionsTab::cmbTickChange);
    // valueChanged fires at every step of a drag, so the volume follows the bar while it moves.
    connect(tbTick, &QSlider::valueChanged, this, &OptionsTab::tbTickChange);
    connect(cbxSound, &QCheckBox::clicked, this, &OptionsTab::cbxSoundClick);
    connect(cmbSound, &QComboBox::currentIndexChanged, this, &OptionsTab::cmbSoundChange);
    connect(btnBrowse, &QPushButton::clicked, this, &OptionsTab::btnBrowseClick);
    connect(tbVolume, &QSlider::valueChanged, this, &OptionsTab::tbVolumeChange);
    connect(cbxText, &QCheckBox::clicked, this, &OptionsTab::cbxTextClick);
    connect(edText, &QLineEdit::textChanged, this, &OptionsTab::edTextChange);
    connect(LinkLabel1, &QLabel::linkActivated, this, &OptionsTab::LinkLabel1LinkClick);
    connect(btnPlaySound, &QToolButton::clicked, this, &OptionsTab::btnPlaySoundClick);
}

void OptionsTab::AddNewSounds()
{
    // The list only grows: a sound imported from the alarm editor is added at its end.
    for (int I = cmbSound->count(); I < SoundList.Count(); ++I)
        cmbSound->addItem(SoundList[I]);
}

void OptionsTab::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Each time the tab is shown, it picks up sounds imported elsewhere since it was last shown.
    AddNewSounds();
}

void OptionsTab::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The notice fills the bottom 60 pixels across the full width, whatever the tab's size.
    LinkLabel1->setGeometry(0, height() - NoticeHeight, width(), NoticeHeight);
}

void OptionsTab::cbxStartsClick() { Options.StartUp = cbxStarts->isChecked(); }

void OptionsTab::cbxTrayClick() { Options.Tray = cbxTray->isChecked(); }

void OptionsTab::cbxTickClick()
{
    Options.PlayTick = cbxTick->isChecked();
    // Turning the tick off stops it at once. Turning it on starts the tick only while a countdown
    // is running; otherwise StartTimer starts it later.
    if (!Options.PlayTick)
        StopTickPlayer();
    else if (TimerRunning)
        StartTickPlayer();
}

void OptionsTab::cmbTickChange()
{
    Options.TickIndex = cmbTick->currentIndex();
    ReloadTick();
}

void OptionsTab::tbTickChange()
{
    Options.TickVolume = tbTick->value();
    ApplyTickVolume();
}

void OptionsTab::cbxSoundClick()
{
    Options.AlertSound = cbxSound->isChecked();
    cmbSound->setEnabled(Options.AlertSound);
    btnBrowse->setEnabled(Options.AlertSound);
}

void OptionsTab::cmbSoundChange() { Options.AlertSoundIndex = cmbSound->currentIndex(); }

void OptionsTab::btnBrowseClick()
{
    AddNewSounds();  // the import relies on the items being the list's entries
    ImportSoundFile(window(), cmbSound);
    // The index is read again after the import, which may have added and selected a new item.
    Options.AlertSoundIndex = cmbSound->currentIndex();
}

void OptionsTab::btnPlaySoundClick()
{
    // A player that is present means a sound is still going, so this click stops it instead of
    // starting another.
    if (ActiveAlarmPlayer) {
        StopAlarmSound();
        PlaySoundStopped();
        return;
    }
    // The callback may come after this tab is gone (a test's, say); it then does nothing.
    PlayAlarmSound(Options.AlertSoundIndex, Options.AlertSoundVolume, [Self = QPointer<OptionsTab>(this)] {
        if (Self)
            Self->PlaySoundStopped();
    });
    PlaySoundStarted();
}

void OptionsTab::tbVolumeChange()
{
    Options.AlertSoundVolume = tbVolume->value();
    // The new volume is both stored and passed on at once.
    SetAlarmSoundVolume(Options.AlertSoundVolume);
}

void OptionsTab::cbxTextClick()
{
    Options.AlertText = cbxText->isChecked();
    edText->setEnabled(Options.AlertText);
}

void OptionsTab::edTextChange() { Options.AlertTextString = edText->text(); }

// The link is the file URL that FolderLink built. The desktop opens the folder.
void OptionsTab::LinkLabel1LinkClick(const QString &Link) { QDesktopServices::openUrl(QUrl(Link)); }

void OptionsTab::FormClose()
{
    // This catches values whose change handler never ran, such as a volume clamped to 5 or an
    // index left unmatched while the controls were filled.
    Options.StartUp = cbxStarts->isChecked();
    Options.Tray = cbxTray->isChecked();
    Options.PlayTick = cbxTick->isChecked();
    Options.TickIndex = cmbTick->currentIndex();
    Options.TickVolume = tbTick->value();
    Options.AlertSound = cbxSound->isChecked();
    Options.AlertSoundIndex = cmbSound->currentIndex();
    Options.AlertSoundVolume = tbVolume->value();
    Options.AlertText = cbxText->isChecked();
    Options.AlertTextString = edText->text();
}

// The name a screen reader reads and the tip say what a click does, as the picture shows.
void OptionsTab::PlaySoundStarted()
{
    ShowPreviewPlaying(btnPlaySound, true);
    // The tooltip is copied after the picture changes, so it follows whatever name that call left
    // on the button.
    btnPlaySound->setToolTip(btnPlaySound->accessibleName());
}

void OptionsTab::PlaySoundStopped()
{
    ShowPreviewPlaying(btnPlaySound, false);
    btnPlaySound->setToolTip(btnPlaySound->accessibleName());
}

} // namespace peltaro
