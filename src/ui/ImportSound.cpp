#include "ImportSound.h"

#include "AlarmTypes.h"
#include "Controls.h"
#include "ConverterMessages.h"
#include "Functions.h"
#include "ImageResource.h"
#include "MessagePort.h"
#include "MessagePortClient.h"
#include "MessageWindow.h"
#include "ProcessEndWatch.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace peltaro {

TfrmImport *frmImport = nullptr;

namespace {

// The filter text, in the open dialog's own form: name|patterns pairs, patterns separated by ';'.
const char *const FilterText =
    "Audio Files|*.3ga;*.669;*.a52;*.aac;*.ac3;*.adt;*.adts;*.aif;*.aifc;*.aiff;*.amr;*.aob;*.ape;*.asf;*.au;"
    "*.awb;*.caf;*.cda;*.dts;*.eac3;*.flac;*.it;*.m2a;*.m3u;*.m4a;*.m4p;*.mid;*.midi;*.mka;*.mlp;*.mod;*.mp1;"
    "*.mp2;*.mp3;*.mpc;*.oga;*.ogg;*.oma;*.qcp;*.rmi;*.s3m;*.snd;*.spx;*.thd;*.tta;*.voc;*.vqf;*.w64;*.wav;"
    "*.wax;*.wma;*.wma;*.wv;*.xa;*.xm"
    "|From Video Files|*.3g2;*.3gp;*.3gp2;*.3gpp;*.amv;*.asf;*.asx;*.avi;*.bin;*.dat;*.divx;*.drc;*.dv;*.dvr-ms;"
    "*.f4v;*.f4v;*.flv;*.flv;*.gxf;*.h264;*.hdmov;*.iso;*.ivf;*.m1v;*.m2t;*.m2ts;*.m2v;*.m4v;*.mjp;*.mjpg;*.mkv;"
    "*.mod;*.mov;*.movie;*.mp2;*.mp2v;*.mp4;*.mp4v;*.mpa;*.mpe;*.mpeg;*.mpeg1;*.mpeg2;*.mpeg4;*.mpg;*.mpv2;"
    "*.mpv4;*.mts;*.mtv;*.mxf;*.mxg;*.nsv;*.nuv;*.ogg;*.ogm;*.ogv;*.ogx;*.ps;*.ram;*.rec;*.rm;*.rmm;*.rmvb;*.rpm;"
    "*.swf;*.tod;*.ts;*.tts;*.vob;*.vro;*.webm;*.wm;*.wmd;*.wmp;*.wmv;*.wmv;*.wmx;*.wmz;*.wpl;*.wv;*.yuv"
    "|All Files|*.*";

const QString TempBaseName = QStringLiteral("tmp");

// Posted by the dialog to itself once the converter has ended, behind whatever the
// converter posted before it ended. Outside the converter's message numbers.
constexpr UINT WMConverterEndedMsg = WM_USER + 0x100;

// A started converter: ended and reaped when this goes, whatever state it is in,
// so that no process and no zombie outlives the import.
class TConverterProcess {
public:
    TConverterProcess() = default;
    ~TConverterProcess() { End(); }
    TConverterProcess(const TConverterProcess &) = delete;
    TConverterProcess &operator=(const TConverterProcess &) = delete;

    // Starts the converter beside the program's file as it is now (the folder may have been
    // moved since the start), telling it where its port is. 0, or the system's error number.
    int Start(HWND Window, const std::string &PortFolder, const QString &Source, const QString &Target)
    {
        const QString Here = QFileInfo(ProgramFileNow()).absolutePath();
        const QByteArray Program = QFile::encodeName(Here + QStringLiteral("/drumelin"));
        const QByteArray Handle = QByteArray::number(Window);
        const QByteArray SourceBytes = QFile::encodeName(Source);
        const QByteArray TargetBytes = QFile::encodeName(Target);
        const QByteArray Folder = QFile::encodeName(Here);
        char *const Argv[] = {const_cast<char *>(Program.constData()), const_cast<char *>(Handle.constData()),
                              const_cast<char *>(SourceBytes.constData()),
                              const_cast<char *>(TargetBytes.constData()), nullptr};
        // This process's environment, with the port's folder in place of any inherited one.
        const std::string Named = std::string(PORT_FOLDER_VARIABLE) + '=';
        const std::string PortVariable = Named + PortFolder;
        std::vector<char *> Environment;
        for (char **Variable = environ; *Variable; ++Variable)
            if (std::strncmp(*Variable, Named.c_str(), Named.size()) != 0)
                Environment.push_back(*Variable);
        Environment.push_back(const_cast<char *>(PortVariable.c_str()));
        Environment.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        if (int Error = posix_spawn_file_actions_init(&Actions); Error != 0)
            return Error;
        int Error = posix_spawn_file_actions_addchdir_np(&Actions, Folder.constData());
        if (Error == 0)
            Error = posix_spawn(&FPid, Program.constData(), &Actions, nullptr, Argv, Environment.data());
        posix_spawn_file_actions_destroy(&Actions);
        if (Error != 0)
            FPid = 0;
        return Error;
    }

    pid_t Pid() const { return FPid; }

    void End()
    {
        if (FPid <= 0)
            return;
        ::kill(FPid, SIGKILL);
        int Status = 0;
        while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
        }
        FPid = 0;
    }

private:
    pid_t FPid = 0;
};

} // namespace

QStringList ImportNameFilters()
{
    QStringList Filters;
    const QStringList Parts = QString::fromLatin1(FilterText).split(QLatin1Char('|'));
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Filters << Parts[I] + QStringLiteral(" (") + Parts[I + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    return Filters;
}

QString ReplacementTempName()
{
    // A sound's file is its name with ".wav"; a temporary name that no sound has
    // cannot overwrite any sound's file while the conversion runs.
    QString Base = TempBaseName;
    for (int N = 2; SoundList.IndexOf(Base) != -1; ++N)
        Base = TempBaseName + QStringLiteral("(%1)").arg(N);
    return Base + QStringLiteral(".wav");
}

TfrmImport::TfrmImport(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import..."));
    setFont(FaceOrSansSerif(QStringLiteral("Tahoma"), 11));
    setFixedSize(325, 76);
    setModal(true);

    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(241, 40, 75, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TfrmImport::Button1Click);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 8, 308, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);  // a marquee until the size is known

    Label1 = new QLabel(QStringLiteral("0 bytes"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 45);
    Label1->adjustSize();

    setTabOrder(Button1, ProgressBar1);
    Button1->setFocus();

    FHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
    FPort = std::make_unique<TMessagePort>(FHandle);
    if (!FPort->Open())
        FPortError = errno != 0 ? errno : EIO;
}

TfrmImport::~TfrmImport()
{
    FConverterWatch.reset();
    FPort.reset();
    DeallocateHWnd(FHandle);
}

int TfrmImport::PortError() const { return FPortError; }

std::string TfrmImport::PortFolder() const { return FPort->Folder(); }

void TfrmImport::ExpectConverter(pid_t Pid)
{
    FConverterWatch = std::make_unique<TProcessEndWatch>(Pid, [this] { ConverterEnded(); });
    FConverterPid = Pid;
    FPort->ExpectSender(Pid);
}

// The converter is not reaped before the dialog goes: the pid is still its own.
void TfrmImport::EndConverterAtOnce()
{
    if (FConverterPid > 0)
        ::kill(FConverterPid, SIGKILL);
}

void TfrmImport::ConverterEnded()
{
    // What the converter posted before it ended may still wait in the port, even when
    // its end is heard first: it is read now, so that the end is handled after it.
    FPort->ReadPending();
    PostMessage(FHandle, WMConverterEndedMsg, 0, 0);
}

void TfrmImport::WndProc(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_CONVERTER_TOTAL:
        WMConverterTotal(Message.WParam);
        break;
    case WM_CONVERTER_PROGRESS:
        WMConverterProgress(Message.WParam);
        break;
    case WM_CONVERTER_DONE:
        WMConverterDone();
        break;
    case WM_CONVERTER_FAILED:
        WMConverterFailed();
        break;
    case WMConverterEndedMsg:
        WMConverterEnded();
        break;
    default:
        break;
    }
}

void TfrmImport::WMConverterTotal(WPARAM Total)
{
    // A bar of no length would be a marquee again.
    ProgressBar1->setRange(0, static_cast<int>(std::clamp<WPARAM>(Total, 1, INT_MAX)));
}

void TfrmImport::WMConverterProgress(WPARAM Written)
{
    // A capped conversion writes a little more than it announced: the bar shows full.
    ProgressBar1->setValue(static_cast<int>(std::min<WPARAM>(Written, static_cast<WPARAM>(ProgressBar1->maximum()))));
    Label1->setText(QString::asprintf("%d bytes", static_cast<std::int32_t>(static_cast<std::uint32_t>(Written))));
    Label1->adjustSize();
}

void TfrmImport::WMConverterDone()
{
    FSuccess = ioConverted;
    Close();
}

void TfrmImport::WMConverterFailed()
{
    FSuccess = ioFailed;
    Close();
}

void TfrmImport::WMConverterEnded()
{
    // Ended without its final message: it crashed or was killed, and what it wrote
    // is no sound to keep.
    if (FSuccess == ioNone && !FClosed)
        WMConverterFailed();
}

void TfrmImport::Close()
{
    // While "Abort?" is open the dialog waits for its answer, then closes.
    if (FAsking) {
        FCloseAfterAsk = true;
        return;
    }
    FClosed = true;
    done(QDialog::Rejected);
}

void TfrmImport::Button1Click()
{
    if (FAsking || FClosed)
        return;
    FAsking = true;
    const int Answer = MsgBox(FHandle, QStringLiteral("Abort?"), MB_ICONQUESTION | MB_YESNO);
    FAsking = false;
    if (Answer == IDYES || FCloseAfterAsk)
        Close();
}

void TfrmImport::EndAsCancel()
{
    if (FClosed)
        return;
    FClosed = true;
    done(QDialog::Rejected);
}

void TfrmImport::reject() { Button1Click(); }

void TfrmImport::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (const QWidget *Owner = parentWidget()) {
        const QPoint Centre = Owner->window()->frameGeometry().center();
        move(Centre - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        KeepWithinScreen(this);  // an owner dragged partly off the screen
    }
}

void TfrmImport::ShowModal()
{
    if (FClosed)
        return;
    exec();
}

void ImportSoundFile(QWidget *Owner, QComboBox *ComboBox)
{
    QString Source;
    {
        // Qt's own dialog: it matches the patterns in any letter case, as the
        // platform the filter text comes from does.
        QFileDialog Dialog(Owner);
        Dialog.setObjectName(QStringLiteral("OpenDialog1"));
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        Dialog.setFileMode(QFileDialog::ExistingFile);
        Dialog.setNameFilters(ImportNameFilters());
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
            return;
        Source = QFileInfo(Dialog.selectedFiles().constFirst()).absoluteFilePath();
    }
    const QString Name = QFileInfo(Source).completeBaseName();

    const int Index = SoundList.IndexOf(Name);
    QString Target;
    if (Index == -1) {
        Target = DataPath + Name + QStringLiteral(".wav");
    } else {
        if (MsgBox(0, QStringLiteral("Overwrite?"), MB_ICONQUESTION | MB_YESNO) != IDYES)
            return;
        Target = DataPath + ReplacementTempName();
    }

    int Outcome = ioNone;
    {
        TConverterProcess Converter;
        TfrmImport Dialog(Owner);
        int Error = Dialog.PortError();
        if (Error == 0)
            Error = Converter.Start(Dialog.Handle(), Dialog.PortFolder(), Source, Target);
        if (Error != 0) {
            MsgBox(0, QString::asprintf("An error occurred,Error=%d.", Error), MB_ICONERROR);
            return;
        }
        Dialog.ExpectConverter(Converter.Pid());
        struct TShown {
            explicit TShown(TfrmImport *Form) { frmImport = Form; }
            ~TShown() { frmImport = nullptr; }
            TShown(const TShown &) = delete;
            TShown &operator=(const TShown &) = delete;
        } Shown(&Dialog);
        Dialog.ShowModal();
        Outcome = Dialog.Success();
    }  // the dialog is gone, then the converter is ended and reaped

    if (Outcome == ioConverted) {
        if (Index == -1) {
            SoundList.Add(Name);
            ComboBox->addItem(Name);
            ComboBox->setCurrentIndex(SoundList.Count() - 1);
        } else {
            ComboBox->setCurrentIndex(Index);
            // The player reads the file named as the list holds the sound, which on a
            // case-sensitive file system may differ from the source's letter case.
            // rename replaces that file in one step; a failure leaves the old one.
            const QString SoundFile = DataPath + SoundList[Index] + QStringLiteral(".wav");
            std::rename(QFile::encodeName(Target).constData(), QFile::encodeName(SoundFile).constData());
        }
    } else if (Outcome == ioFailed) {
        MsgBox(0, QStringLiteral("This file is not supported:\n") + Source, MB_ICONERROR);
    }
}

} // namespace peltaro
