#pragma once
// The alarm editor: a modal dialog that shows one alarm's settings and, when it is
// confirmed, writes them into an alarm. It never adds, removes or reschedules an
// alarm itself; the caller does that after GetInfo.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace peltaro {

class TGraphicsSpeedButton;
class TPeltaro;

class TfrmEdit : public QDialog {
public:
    // Runs FormCreate; the dialog opens centred on its owner.
    explicit TfrmEdit(QWidget *AOwner);
    ~TfrmEdit() override;
    TfrmEdit(const TfrmEdit &) = delete;
    TfrmEdit &operator=(const TfrmEdit &) = delete;

    // A new alarm: a free default name, everything else as created.
    void InitForm();
    // An existing alarm, only read. OK stays disabled until the first change.
    void InitForm(const TPeltaro &Peltaro);
    // Writes the controls into Peltaro; its index, next time and expired flag stay.
    void GetInfo(TPeltaro &Peltaro) const;

    // The controls, in the order the form declares them.
    QPushButton *btnOK = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *CheckListBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cmbRepeat = nullptr;
    QPushButton *Button2 = nullptr;
    QCheckBox *cbxSound = nullptr;
    QComboBox *cmbSound = nullptr;
    QCheckBox *cbxText = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cmbHour = nullptr;
    QComboBox *cmbMinute = nullptr;
    QLineEdit *edName = nullptr;
    QLabel *Label4 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QSlider *tbVolume = nullptr;
    QLabel *Label5 = nullptr;
    TGraphicsSpeedButton *btnPlaySound = nullptr;

    // True while this dialog's preview is thought to play.
    bool PlayingPreview() const { return FPlaySound; }

    void FormCreate();
    void cbxSoundClick();
    void cbxTextClick();
    void btnBrowseClick();
    void OnValueChanged();
    void btnPlaySoundClick();
    void cmbRepeatChange();
    void tbVolumeChange();

    // Ends the modal run; every way of closing comes through here.
    void done(int Result) override;

private:
    struct TPreviewStop;

    bool IsValid() const;
    void PlaySoundStopped();
    void StopOwnPreview();
    void SetClientWidth(int Width);

    bool FPlaySound = false;
    // Set while the program itself ticks check-list items or sets the date, whose
    // change handlers answer the user's changes only.
    bool FSettingControls = false;
};

} // namespace peltaro
