#pragma once
// Importing an alarm sound: the user picks any audio or video file, drumelin converts
// it into the data folder while the import dialog follows its progress, and the sound
// list gains the new sound or the existing sound of that name gets the new file.

#include "WinTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include <sys/types.h>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace peltaro {

class TMessagePort;
class TProcessEndWatch;

// What the converter reported: nothing yet (or the user closed the dialog first),
// converted, or failed.
enum TImportOutcome : int { ioNone = 0, ioConverted = 1, ioFailed = 2 };

// The progress dialog of one import. Its window handle is what drumelin posts to;
// only the converter process named by ExpectConverter is heard. A converter that
// ends without its final message (a crash, a kill) ends the import as a failure.
class TfrmImport : public QDialog {
public:
    explicit TfrmImport(QWidget *AOwner);
    ~TfrmImport() override;
    TfrmImport(const TfrmImport &) = delete;
    TfrmImport &operator=(const TfrmImport &) = delete;

    HWND Handle() const { return FHandle; }
    // 0, or the system's error number when the dialog's port for the converter could not be opened.
    int PortError() const;
    // The folder of that port, which the converter is told.
    std::string PortFolder() const;
    void ExpectConverter(pid_t Pid);

    // Runs the dialog until a final message or a confirmed cancel closes it; a final
    // message that was handled before this call returns at once.
    void ShowModal();
    int Success() const { return FSuccess; }
    // The program is ending and nobody may be there to answer "Abort?": the import ends
    // as a confirmed cancel does, also while the question is open.
    void EndAsCancel();
    // The program ends where no loop runs any more (its display has gone): the converter
    // is ended at once, so that it does not outlive the program.
    void EndConverterAtOnce();

    QPushButton *Button1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr;

    void Button1Click();

protected:
    // Esc, and a close asked for by the window system, ask as Cancel does.
    void reject() override;
    void showEvent(QShowEvent *Event) override;

private:
    void WndProc(TMessage &Message);
    void WMConverterTotal(WPARAM Total);
    void WMConverterProgress(WPARAM Written);
    void WMConverterDone();
    void WMConverterFailed();
    void ConverterEnded();
    void WMConverterEnded();
    void Close();

    int FSuccess = ioNone;
    HWND FHandle = 0;
    int FPortError = 0;
    std::unique_ptr<TMessagePort> FPort;
    std::unique_ptr<TProcessEndWatch> FConverterWatch;
    pid_t FConverterPid = 0;
    bool FClosed = false;
    bool FAsking = false;     // "Abort?" is open
    bool FCloseAfterAsk = false;  // a final message came while it was open
};

// The import dialog while an import shows it, else none.
extern TfrmImport *frmImport;

// The open-file dialog's filters: audio files, video files, all files.
QStringList ImportNameFilters();

// Asks for a file and imports it as an alarm sound. Owner is the window the import
// starts from; ComboBox lists SoundList in its order and ends with the imported sound
// selected after a successful import. Every failure is reported in a message box.
void ImportSoundFile(QWidget *Owner, QComboBox *ComboBox);

// The file a replacement is converted into before it takes the sound's place:
// "tmp.wav", unless a sound of that name exists, whose own file it would be.
QString ReplacementTempName();

} // namespace peltaro
