#pragma once
// The "Options" tab: every option of the program, written into Options as soon as a
// control changes, the preview of the countdown's alert sound, and the import of a
// new sound.

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace peltaro {

class TGraphicsSpeedButton;

// The caption of cbxStarts: what logging in starts on this platform.
extern const QString StartsCaption;

class OptionsTab : public QWidget {
public:
    // Needs the button images and SoundList; takes its values from Options.
    explicit OptionsTab(QWidget *Parent);
    ~OptionsTab() override;
    OptionsTab(const OptionsTab &) = delete;
    OptionsTab &operator=(const OptionsTab &) = delete;

    QCheckBox *cbxStarts = nullptr;
    QCheckBox *cbxTray = nullptr;
    QCheckBox *cbxTick = nullptr;
    QComboBox *cmbTick = nullptr;
    QLabel *Label2 = nullptr;
    QSlider *tbTick = nullptr;
    QCheckBox *cbxSound = nullptr;
    QComboBox *cmbSound = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *Label3 = nullptr;
    QSlider *tbVolume = nullptr;
    QCheckBox *cbxText = nullptr;
    QLineEdit *edText = nullptr;
    QLabel *LinkLabel1 = nullptr;
    TGraphicsSpeedButton *btnPlaySound = nullptr;

    void cbxStartsClick();
    void cbxTrayClick();
    void cbxTickClick();
    void cmbTickChange();
    void tbTickChange();
    void cbxSoundClick();
    void cmbSoundChange();
    void btnBrowseClick();
    void btnPlaySoundClick();
    void tbVolumeChange();
    void cbxTextClick();
    void edTextChange();
    void LinkLabel1LinkClick(const QString &Link);

    // The main window's close: every control into Options once more, so that a value
    // whose change event did not run is stored too.
    void FormClose();

    // The preview button's picture: a sound of the countdown started, or it ended by itself.
    void PlaySoundStarted();
    void PlaySoundStopped();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    // Sounds imported elsewhere since the items were made.
    void AddNewSounds();
    void SetControlsFromOptions();
    void ConnectHandlers();
};

// The notice at the tab's foot, with its links to the data and resource folders.
QString OptionsNotice();

} // namespace peltaro
