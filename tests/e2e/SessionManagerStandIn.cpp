// A session manager (XSMP) for the log-out tests: it starts one program as a client of
// its session and, at the test's word, asks it to save as at a log-out and tells it to end.
//
//   <stand-in> <program> [arguments...]
//
// Words on stdin, one a line:
//   save   asks every client to save as at a log-out (shut-down, no interaction); once
//          they all said they are done, "saved" is written to stdout
//   die    tells every client to end
// It ends when the program ends, with the program's exit code (128 + the signal's number
// when a signal ended it), or with 2 when it could not start.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TClient {
    SmsConn Sms = nullptr;
    IceConn Ice = nullptr;
    bool Saving = false;
};

std::vector<TClient> Clients;
std::vector<IceConn> Connections;
int Saving = 0;

TClient *ClientOf(SmsConn Sms)
{
    for (TClient &Client : Clients)
        if (Client.Sms == Sms)
            return &Client;
    return nullptr;
}

// What the library hands over is left to it: a stand-in that runs for seconds may leak.
Status RegisterClient(SmsConn Sms, SmPointer, char *)
{
    char *Id = SmsGenerateClientID(Sms);
    const Status Result = SmsRegisterClientReply(Sms, Id);
    std::free(Id);
    return Result;
}

void SaveYourselfDone(SmsConn Sms, SmPointer, Bool)
{
    TClient *Client = ClientOf(Sms);
    if (!Client || !Client->Saving)
        return;
    Client->Saving = false;
    if (--Saving == 0) {
        std::printf("saved\n");
        std::fflush(stdout);
    }
}

void SaveYourselfPhase2Request(SmsConn Sms, SmPointer) { SmsSaveYourselfPhase2(Sms); }

void InteractRequest(SmsConn Sms, SmPointer, int) { SmsInteract(Sms); }

void Nothing(SmsConn, SmPointer, Bool) {}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void CloseConnection(SmsConn Sms, SmPointer, int, char **)
{
    for (auto It = Clients.begin(); It != Clients.end(); ++It)
        if (It->Sms == Sms) {
            if (It->Saving && --Saving == 0) {
                std::printf("saved\n");
                std::fflush(stdout);
            }
            IceConn Ice = It->Ice;
            Clients.erase(It);
            SmsCleanUp(Sms);
            IceSetShutdownNegotiation(Ice, False);
            IceCloseConnection(Ice);
            for (auto C = Connections.begin(); C != Connections.end(); ++C)
                if (*C == Ice) {
                    Connections.erase(C);
                    break;
                }
            return;
        }
}

void SetProperties(SmsConn, SmPointer, int, SmProp **) {}

void DeleteProperties(SmsConn, SmPointer, int, char **) {}

void GetProperties(SmsConn Sms, SmPointer) { SmsReturnProperties(Sms, 0, nullptr); }

Status NewClient(SmsConn Sms, SmPointer, unsigned long *Mask, SmsCallbacks *Callbacks, char **)
{
    *Mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    Callbacks->register_client.callback = RegisterClient;
    Callbacks->interact_request.callback = InteractRequest;
    Callbacks->interact_done.callback = Nothing;
    Callbacks->save_yourself_request.callback = SaveYourselfRequest;
    Callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    Callbacks->save_yourself_done.callback = SaveYourselfDone;
    Callbacks->close_connection.callback = CloseConnection;
    Callbacks->set_properties.callback = SetProperties;
    Callbacks->delete_properties.callback = DeleteProperties;
    Callbacks->get_properties.callback = GetProperties;
    TClient Client;
    Client.Sms = Sms;
    Client.Ice = SmsGetIceConnection(Sms);
    Clients.push_back(Client);
    return 1;
}

// Any client of the local socket may join: the test's program is the only one told the
// address. The other sockets the library opens are not named and accept nobody.
Bool AcceptAnyHost(char *) { return True; }

void Command(const std::string &Word)
{
    if (Word == "save") {
        for (TClient &Client : Clients) {
            Client.Saving = true;
            ++Saving;
            SmsSaveYourself(Client.Sms, SmSaveBoth, True, SmInteractStyleNone, False);
        }
        if (Clients.empty()) {
            std::printf("no client\n");
            std::fflush(stdout);
        }
    } else if (Word == "die") {
        for (TClient &Client : Clients)
            SmsDie(Client.Sms);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    char Error[256] = {};
    if (!SmsInitialize("peltaro-test-session", "1", NewClient, nullptr, AcceptAnyHost, sizeof Error, Error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", Error);
        return 2;
    }
    int ListenCount = 0;
    IceListenObj *Listeners = nullptr;
    if (!IceListenForConnections(&ListenCount, &Listeners, sizeof Error, Error) || ListenCount == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", Error);
        return 2;
    }
    // Only the local socket is named.
    std::vector<IceListenObj> Local;
    for (int I = 0; I < ListenCount; ++I) {
        char *Id = IceGetListenConnectionString(Listeners[I]);
        if (std::strncmp(Id, "local/", 6) == 0 || std::strncmp(Id, "unix/", 5) == 0)
            Local.push_back(Listeners[I]);
        std::free(Id);
    }
    if (Local.empty()) {
        std::fprintf(stderr, "no local ICE socket\n");
        return 2;
    }
    for (IceListenObj Listener : Local)
        IceSetHostBasedAuthProc(Listener, AcceptAnyHost);
    char *Address = IceComposeNetworkIdList(static_cast<int>(Local.size()), Local.data());
    setenv("SESSION_MANAGER", Address, 1);
    std::free(Address);

    const pid_t Child = fork();
    if (Child < 0)
        return 2;
    if (Child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }

    std::string Line;
    bool InputOpen = true;
    for (;;) {
        int Ended = 0;
        if (waitpid(Child, &Ended, WNOHANG) == Child)
            return WIFEXITED(Ended) ? WEXITSTATUS(Ended) : 128 + WTERMSIG(Ended);
        std::vector<pollfd> Fds;
        if (InputOpen)
            Fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj Listener : Local)
            Fds.push_back({IceGetListenConnectionNumber(Listener), POLLIN, 0});
        for (IceConn Ice : Connections)
            Fds.push_back({IceConnectionNumber(Ice), POLLIN, 0});
        if (poll(Fds.data(), Fds.size(), 100) < 0 && errno != EINTR)
            return 2;
        std::size_t At = 0;
        if (InputOpen) {
            if (Fds[At].revents) {
                char Buffer[256];
                const ssize_t Read = read(STDIN_FILENO, Buffer, sizeof Buffer);
                if (Read <= 0)
                    InputOpen = false;
                for (ssize_t I = 0; I < Read; ++I) {
                    if (Buffer[I] == '\n') {
                        Command(Line);
                        Line.clear();
                    } else {
                        Line += Buffer[I];
                    }
                }
            }
            ++At;
        }
        for (IceListenObj Listener : Local) {
            if (Fds[At++].revents & POLLIN) {
                IceAcceptStatus Accepted;
                IceConn Ice = IceAcceptConnection(Listener, &Accepted);
                if (Ice && Accepted == IceAcceptSuccess)
                    Connections.push_back(Ice);
            }
        }
        const std::vector<IceConn> Open = Connections;
        for (std::size_t I = 0; I < Open.size(); ++I) {
            if (!(Fds[At + I].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (IceProcessMessages(Open[I], nullptr, nullptr) == IceProcessMessagesIOError) {
                for (auto C = Connections.begin(); C != Connections.end(); ++C)
                    if (*C == Open[I]) {
                        Connections.erase(C);
                        break;
                    }
                IceSetShutdownNegotiation(Open[I], False);
                IceCloseConnection(Open[I]);
            }
        }
    }
}
