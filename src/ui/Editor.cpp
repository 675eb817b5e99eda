/*
 * Builds the alarm editor's controls at fixed positions, fills its lists once in FormCreate, loads
 * an alarm into the controls with InitForm and reads them back with GetInfo. Every change handler
 * ends by enabling OK from IsValid. FSettingControls keeps the program's own ticks and date
 * settings from counting as the user's changes. The sound preview plays through the shared alarm
 * player with a TPreviewStop callback, so StopOwnPreview, run from done and the destructor, stops
 * the player only when the sound it holds is this dialog's preview. cmbRepeatChange rebuilds the
 * right-hand column and sets the dialog's width to show or hide it.
 */
#include "Editor.h"

#include "AlarmPlayer.h"
#include "AlarmTypes.h"
#include "Controls.h"
#include "Functions.h"
#include "GraphicsSpeedButton.h"
#include "ImageResource.h"
#include "ImportSound.h"
#include "SystemTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>


namespace peltaro {

namespace {

// The one fixed height: SetClientWidth changes only the width and passes this again.
constexpr int ClientHeight = 370;
constexpr int ColumnGap = 8;  // between the right-hand column and the dialog's right edge

// Names and positions a new control and hands it back, so each control is made, placed and stored
// in one statement.
template <typename T>
T *Place(T *Control, const char *Name, int Left, int Top, int Width, int Height)
{
    Control->setObjectName(QLatin1String(Name));
    Control->setGeometry(Left, Top, Width, Height);
    return Control;
}

// The locale's long date form, shortened name by name (weekday first, then month)
// until the widest date of the year fits the picker's text field.
QString FittingLongDateFormat(const QDateEdit &Picker)
{
    const QLocale Locale;
    const QFontMetrics Metrics(Picker.font());
    const int Room = Picker.width() - 28;  // the frame and the drop-down button
    // Days 22 to 28 are seven days in a row, so every weekday falls among them in every month, and
    // all are two-digit days; checking them in all twelve months of one year tries each weekday
    // name with each month name.
    auto Fits = [&](const QString &Format) {
        for (int Month = 1; Month <= 12; ++Month)
            for (int Day = 22; Day <= 28; ++Day)
                if (Metrics.horizontalAdvance(Locale.toString(QDate(2000, Month, Day), Format)) > Room)
                    return false;
        return true;
    };
    QString Format = Locale.dateFormat(QLocale::LongFormat);
    if (Fits(Format))
        return Format;
    Format.replace(QLatin1String("dddd"), QLatin1String("ddd"));
    if (Fits(Format))
        return Format;
    // The month-shortened format is returned without a check, so it may still be wider than the
    // field.
    Format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return Format;
}

QDate Today()
{
    SYSTEMTIME Now;
    GetLocalTime(Now);
    return QDate(Now.wYear, Now.wMonth, Now.wDay);
}

} // namespace

// The preview's stop callback. A type of its own, so that the dialog can tell its
// own preview from any other sound the player holds.
struct TfrmEdit::TPreviewStop {
    TfrmEdit *Dialog;
    // The player calls this when the preview ends of itself; PlaySoundStopped then clears the
    // playing flag and turns the button back to play.
    void operator()() const { Dialog->PlaySoundStopped(); }
};

TfrmEdit::TfrmEdit(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEdit"));
    setFont(FaceOrSansSerif(QStringLiteral("Tahoma"), 11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The full width of 517 shows the right-hand column; FormCreate narrows the dialog to 359 at
    // once.
    setFixedSize(517, ClientHeight);

    Label4 = NewLabel(this, "Label4", QStringLiteral("Name"), 16, 8);
    edName = Place(new QLineEdit(this), "edName", 16, 30, 312, 21);
    KeepWholeText(edName);
    Label1 = NewLabel(this, "Label1", QStringLiteral("Repeat:"), 16, 65);
    cmbRepeat = Place(new QComboBox(this), "cmbRepeat", 16, 84, 145, 21);
    Label2 = NewLabel(this, "Label2", QStringLiteral("Time"), 184, 65);
    cmbHour = Place(new QComboBox(this), "cmbHour", 184, 84, 64, 21);
    cmbHour->setMaxVisibleItems(24);
    Label3 = NewLabel(this, "Label3", QStringLiteral(":"), 254, 87);
    cmbMinute = Place(new QComboBox(this), "cmbMinute", 264, 84, 64, 21);
    cmbMinute->setMaxVisibleItems(60);
    cbxSound = Place(new QCheckBox(QStringLiteral("Play sound to alert"), this), "cbxSound", 16, 128, 150, 17);
    cbxSound->setChecked(true);
    cmbSound = Place(new QComboBox(this), "cmbSound", 32, 151, 263, 21);
    btnBrowse = Place(new QPushButton(QStringLiteral("..."), this), "btnBrowse", 301, 149, 27, 25);
    btnBrowse->setAutoDefault(false);
    Label5 = NewLabel(this, "Label5", QStringLiteral("Volume"), 32, 186);
    tbVolume = Place(new QSlider(Qt::Horizontal, this), "tbVolume", 80, 178, 193, 21);
    // The volume never goes below 5.
    tbVolume->setRange(5, 100);
    tbVolume->setValue(100);
    tbVolume->setTickPosition(QSlider::NoTicks);
    btnPlaySound = Place(new TGraphicsSpeedButton(this), "btnPlaySound", 301, 180, 26, 26);
    cbxText = Place(new QCheckBox(QStringLiteral("Text alert"), this), "cbxText", 16, 217, 150, 17);
    cbxText->setChecked(true);
    Memo1 = Place(new QPlainTextEdit(this), "Memo1", 32, 240, 296, 81);
    Memo1->setPlainText(QStringLiteral("Alarm time is reached."));
    Memo1->setTabChangesFocus(true);
    CheckListBox1 = Place(new QListWidget(this), "CheckListBox1", 359, 30, 150, 283);
    CheckListBox1->setUniformItemSizes(true);
    // The date picker lies over the top of the day list; cmbRepeatChange shows at most one of
    // them.
    DateTimePicker1 = Place(new QDateEdit(this), "DateTimePicker1", 359, 30, 150, 21);
    DateTimePicker1->setCalendarPopup(true);
    // Must follow the Place call, because the fitting measures the picker's width and font.
    DateTimePicker1->setDisplayFormat(FittingLongDateFormat(*DateTimePicker1));
    btnOK = Place(new QPushButton(QStringLiteral("OK"), this), "btnOK", 16, 337, 75, 25);
    btnOK->setDefault(true);
    Button2 = Place(new QPushButton(QStringLiteral("Cancel"), this), "Button2", 97, 337, 75, 25);
    // Both columns share the right-hand place; neither shows until a mode asks for it.
    CheckListBox1->hide();
    DateTimePicker1->hide();

    QWidget *const TabOrder[] = {edName,  cmbRepeat, cmbHour,       cmbMinute,       cbxSound, cmbSound, btnBrowse,
                                 tbVolume, cbxText,  Memo1, CheckListBox1, DateTimePicker1, btnOK,    Button2};
    // Each control leads to the next one in the array, from the name field to Cancel.
    for (std::size_t I = 1; I < std::size(TabOrder); ++I)
        setTabOrder(TabOrder[I - 1], TabOrder[I]);

    connect(edName, &QLineEdit::textChanged, this, &TfrmEdit::OnValueChanged);
    // A choice is a change only when it differs from the one shown: picking the shown
    // item again must neither clear the ticks nor enable OK. The program's own
    // selections are made with the signals blocked (SelectItem).
    connect(cmbRepeat, &QComboBox::currentIndexChanged, this, &TfrmEdit::cmbRepeatChange);
    connect(cmbHour, &QComboBox::currentIndexChanged, this, &TfrmEdit::OnValueChanged);
    connect(cmbMinute, &QComboBox::currentIndexChanged, this, &TfrmEdit::OnValueChanged);
    connect(cbxSound, &QCheckBox::toggled, this, &TfrmEdit::cbxSoundClick);
    connect(cmbSound, &QComboBox::currentIndexChanged, this, &TfrmEdit::OnValueChanged);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmEdit::btnBrowseClick);
    connect(tbVolume, &QSlider::valueChanged, this, &TfrmEdit::tbVolumeChange);
    connect(btnPlaySound, &QToolButton::clicked, this, &TfrmEdit::btnPlaySoundClick);
    connect(cbxText, &QCheckBox::toggled, this, &TfrmEdit::cbxTextClick);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TfrmEdit::OnValueChanged);
    // Clearing the list and setting an item's tick also emit itemChanged, so only changes made
    // while FSettingControls is clear count.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
        if (!FSettingControls)
            OnValueChanged();
    });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] {
        if (!FSettingControls)
            OnValueChanged();
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after the connections, so its own selections and date setting must keep the handlers
    // quiet (signal blockers, FSettingControls).
    FormCreate();
    edName->setFocus();
}

TfrmEdit::~TfrmEdit()
{
    // A dialog freed without having been closed must not leave its preview playing
    // with a callback into freed memory.
    StopOwnPreview();
}

void TfrmEdit::SetClientWidth(int Width)
{
    setFixedSize(Width, ClientHeight);
    // It widens to the right; near the screen's right edge the day list would be cut off.
    KeepWithinScreen(this);
}

void TfrmEdit::FormCreate()
{
    setWindowTitle(ProductTitle);
    // At a width of 359, the list's x, the right-hand column lies wholly outside the dialog.
    SetClientWidth(CheckListBox1->x());
    ShowPreviewPlaying(btnPlaySound, false);

    {
        // Blocked so that filling the lists runs no change handler, above all cmbRepeatChange.
        const QSignalBlocker Repeat(cmbRepeat), Hour(cmbHour), Minute(cmbMinute), Sound(cmbSound);
        cmbRepeat->clear();
        for (const QString &Name : RepeatNames)
            cmbRepeat->addItem(Name);
        for (const QString &Name : HourNames)
            cmbHour->addItem(Name);
        for (int Minute = 0; Minute < 60; ++Minute)
            cmbMinute->addItem(QString::number(Minute));
        cmbSound->clear();
        for (int I = 0; I < SoundList.Count(); ++I)
            cmbSound->addItem(SoundList[I]);
    }
    SelectItem(cmbRepeat, 0);
    SelectItem(cmbHour, 0);
    SelectItem(cmbMinute, 0);
    SelectItem(cmbSound, 0);

    // setMinimumDate and setDate can both emit dateChanged; the flag stops them from reaching
    // OnValueChanged.
    FSettingControls = true;
    const QDate Day = Today();
    DateTimePicker1->setMinimumDate(Day);
    DateTimePicker1->setDate(Day);
    FSettingControls = false;
}

bool TfrmEdit::IsValid() const
{
    int Items = 0;
    // Only the weekly and monthly modes need a tick; every other mode is always valid. With weekly
    // chosen and no day ticked, this returns false and OK stays disabled.
    switch (cmbRepeat->currentIndex()) {
    case rmWeekly:
        Items = 7;
        break;
    case rmMonth:
        Items = 31;
        break;
    default:
        return true;
    }
    // The count check covers a list holding fewer items than the mode needs.
    for (int I = 0; I < Items && I < CheckListBox1->count(); ++I)
        if (CheckListBox1->item(I)->checkState() == Qt::Checked)
            return true;
    return false;
}

void TfrmEdit::OnValueChanged() { btnOK->setEnabled(IsValid()); }

void TfrmEdit::cbxSoundClick()
{
    // At least one alert stays on: turning sound off while text is off ticks text again, which
    // runs cbxTextClick in turn.
    if (!cbxSound->isChecked() && !cbxText->isChecked())
        cbxText->setChecked(true);
    const bool On = cbxSound->isChecked();
    cmbSound->setEnabled(On);
    btnBrowse->setEnabled(On);
    tbVolume->setEnabled(On);
    btnOK->setEnabled(IsValid());
}

void TfrmEdit::cbxTextClick()
{
    if (!cbxSound->isChecked() && !cbxText->isChecked())
        cbxSound->setChecked(true);
    Memo1->setEnabled(cbxText->isChecked());
    btnOK->setEnabled(IsValid());
}

void TfrmEdit::btnBrowseClick()
{
    // The import selects the new or replaced sound; that is no change of the user's.
    const QSignalBlocker Quiet(cmbSound);
    ImportSoundFile(this, cmbSound);
}

void TfrmEdit::btnPlaySoundClick()
{
    // The preview uses the sound and volume shown at the click; later volume changes reach it
    // through tbVolumeChange.
    if (FPlaySound) {
        FPlaySound = false;
        StopAlarmSound();
    } else {
        FPlaySound = true;
        PlayAlarmSound(cmbSound->currentIndex(), tbVolume->value(), TPreviewStop{this});
    }
    ShowPreviewPlaying(btnPlaySound, FPlaySound);
}

void TfrmEdit::PlaySoundStopped()
{
    FPlaySound = false;
    ShowPreviewPlaying(btnPlaySound, false);
}

void TfrmEdit::tbVolumeChange()
{
    // Without a playing preview, the volume matters only to the saved alarm.
    if (FPlaySound)
        SetAlarmSoundVolume(tbVolume->value());
    btnOK->setEnabled(IsValid());
}

void TfrmEdit::cmbRepeatChange()
{
    // Both columns are hidden first, and the list is emptied under FSettingControls, so the new
    // mode starts with no ticks and the rebuild emits no user change.
    DateTimePicker1->hide();
    CheckListBox1->hide();
    FSettingControls = true;
    CheckListBox1->clear();
    const int Mode = cmbRepeat->currentIndex();
    // Modes above rmEveryDay get 359 + 150 + 8 = 517 pixels, showing the column; the others get
    // 359.
    SetClientWidth(Mode > rmEveryDay ? CheckListBox1->x() + CheckListBox1->width() + ColumnGap : CheckListBox1->x());
    auto AddItem = [this](const QString &Text) {
        auto *Item = new QListWidgetItem(Text, CheckListBox1);
        Item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Item->setCheckState(Qt::Unchecked);
    };
    if (Mode == rmWeekly) {
        for (const QString &Day : DayNames)
            AddItem(Day);
        CheckListBox1->show();
    } else if (Mode == rmMonth) {
        for (int Day = 1; Day <= 31; ++Day)
            AddItem(QString::number(Day));
        CheckListBox1->show();
    } else if (Mode == rmSpecifiedDate) {
        DateTimePicker1->show();
    }
    FSettingControls = false;
    // After a rebuild, weekly and monthly have no ticks yet, so OK is disabled until the user
    // ticks one.
    btnOK->setEnabled(IsValid());
}

void TfrmEdit::InitForm() { edName->setText(NewAlarmName()); }

void TfrmEdit::InitForm(const TPeltaro &Peltaro)
{
    // SelectItem runs no handler, so the column is rebuilt by hand; this must come before the
    // ticks below, because the rebuild clears them.
    SelectItem(cmbRepeat, Peltaro.m_Repeat);
    cmbRepeatChange();
    edName->setText(Peltaro.m_Name);
    SelectItem(cmbHour, Peltaro.m_Hour);
    SelectItem(cmbMinute, Peltaro.m_Minute);
    // The check boxes' handlers keep one alert on: an alarm stored with both off shows its sound
    // ticked again, once text is turned off.
    cbxSound->setChecked(Peltaro.m_Sound);
    SelectItem(cmbSound, Peltaro.m_SoundIndex);
    tbVolume->setValue(Peltaro.m_SoundVolume);
    cbxText->setChecked(Peltaro.m_Text);
    Memo1->setPlainText(Peltaro.m_TextString);

    FSettingControls = true;
    // Stops at the list's count, whichever of the alarm's flag arrays is given.
    auto Tick = [this](const bool *Flags, int Count) {
        for (int I = 0; I < Count && I < CheckListBox1->count(); ++I)
            CheckListBox1->item(I)->setCheckState(Flags[I] ? Qt::Checked : Qt::Unchecked);
    };
    switch (Peltaro.m_Repeat) {
    case rmWeekly:
        Tick(Peltaro.m_Week.data(), 7);
        break;
    case rmMonth:
        Tick(Peltaro.m_Day.data(), 31);
        break;
    case rmSpecifiedDate: {
        // A date the picker cannot show, before today, after its last day or no calendar
        // date at all, is refused: the picker stays on today. Clamped instead, it would
        // be saved changed with the next change of anything else.
        const QDate Date(Peltaro.m_Date.Year, Peltaro.m_Date.Month, Peltaro.m_Date.Day);
        if (Date.isValid() && Date >= DateTimePicker1->minimumDate() && Date <= DateTimePicker1->maximumDate())
            DateTimePicker1->setDate(Date);
        break;
    }
    default:
        break;
    }
    FSettingControls = false;
    // The setters above run their change handlers, which may have enabled OK; an alarm just loaded
    // has no change yet.
    btnOK->setEnabled(false);
}

// Hour and minute are stored as item indexes; for the minutes the index equals the minute, since
// the items are 0 to 59.
void TfrmEdit::GetInfo(TPeltaro &Peltaro) const
{
    Peltaro.m_Name = edName->text();
    Peltaro.m_Repeat = cmbRepeat->currentIndex();
    Peltaro.m_Hour = cmbHour->currentIndex();
    Peltaro.m_Minute = cmbMinute->currentIndex();
    Peltaro.m_Sound = cbxSound->isChecked();
    Peltaro.m_SoundIndex = cmbSound->currentIndex();
    Peltaro.m_SoundVolume = tbVolume->value();
    Peltaro.m_Text = cbxText->isChecked();
    Peltaro.m_TextString = Memo1->toPlainText();
    // An index past the list's end reads as not ticked.
    auto Ticked = [this](int I) { return I < CheckListBox1->count() && CheckListBox1->item(I)->checkState() == Qt::Checked; };
    // Only the current mode's day data is written; the arrays of the other modes keep what the
    // alarm held.
    switch (Peltaro.m_Repeat) {
    case rmWeekly:
        for (int I = 0; I < 7; ++I)
            Peltaro.m_Week[static_cast<std::size_t>(I)] = Ticked(I);
        break;
    case rmMonth:
        for (int I = 0; I < 31; ++I)
            Peltaro.m_Day[static_cast<std::size_t>(I)] = Ticked(I);
        break;
    case rmSpecifiedDate: {
        const QDate Date = DateTimePicker1->date();
        Peltaro.m_Date.Year = static_cast<std::uint16_t>(Date.year());
        Peltaro.m_Date.Month = static_cast<std::uint8_t>(Date.month());
        Peltaro.m_Date.Day = static_cast<std::uint8_t>(Date.day());
        break;
    }
    default:
        break;
    }
    if (Peltaro.m_Name.isEmpty())
        Peltaro.m_Name = NewAlarmName();
}

// The player may hold some other sound, such as a ringing alarm. target only yields the callback
// when it is a TPreviewStop, and the pointer check tells this dialog's preview from another
// dialog's.
void TfrmEdit::StopOwnPreview()
{
    if (ActiveAlarmPlayer != nullptr) {
        const TPreviewStop *Stop = ActiveAlarmPlayer->OnStop().target<TPreviewStop>();
        if (Stop != nullptr && Stop->Dialog == this)
            StopAlarmSound();
    }
    // Cleared even when the player holds another sound, since this dialog's preview is no longer
    // playing.
    FPlaySound = false;
}

void TfrmEdit::done(int Result)
{
    // Stops the preview before the base class ends the modal run.
    StopOwnPreview();
    QDialog::done(Result);
}

} // namespace peltaro
