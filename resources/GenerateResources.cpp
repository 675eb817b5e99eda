// Writes the Resource folder and the program's icon: GenerateResources <folder> <icon file>.
// Each resource is a named file made by a function; the folder holds them all. The icon
// is built into the program, so it is written apart.

#include "Pictures.h"
#include "Sounds.h"
#include "WavFormat.h"

#include <QBuffer>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>
#include <utime.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The system's WAV form: the 46-byte header, then the signal on both channels.
Bytes WavFile(const resgen::Signal &Signal)
{
    const auto DataBytes = static_cast<std::uint32_t>(Signal.size() * peltaro::WAV_BLOCK_ALIGN);
    const peltaro::WavHeader Header = peltaro::MakeWavHeader(DataBytes);
    Bytes File(Header.begin(), Header.end());
    File.reserve(File.size() + DataBytes);
    for (float Value : Signal) {
        const auto Sample = static_cast<std::int16_t>(std::lround(std::clamp(Value, -1.0f, 1.0f) * 32767.0f));
        const auto Word = static_cast<std::uint16_t>(Sample);
        for (int Channel = 0; Channel < 2; ++Channel) {
            File.push_back(static_cast<std::uint8_t>(Word));
            File.push_back(static_cast<std::uint8_t>(Word >> 8));
        }
    }
    return File;
}

Bytes PngFile(const QImage &Image)
{
    QByteArray Encoded;
    QBuffer Buffer(&Encoded);
    Buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&Buffer, "PNG"))
        return {};
    return Bytes(Encoded.begin(), Encoded.end());
}

struct Resource {
    std::string Name;
    std::function<Bytes()> Make;
};

std::vector<Resource> Resources()
{
    std::vector<Resource> All = {
        {"Alarm-Clock-1.wav", [] { return WavFile(resgen::AlarmClock1()); }},
        {"Alarm-Clock-2.wav", [] { return WavFile(resgen::AlarmClock2()); }},
    };
    for (int Number = 1; Number <= 5; ++Number)
        All.push_back({"Tick" + std::to_string(Number) + ".wav", [Number] { return WavFile(resgen::Tick(Number)); }});
    for (const resgen::Picture &P : resgen::Pictures())
        All.push_back({P.Name, [Draw = P.Draw] { return PngFile(Draw()); }});
    return All;
}

// The program, or a test, may be reading the folder while a build writes it again: a
// file rewritten in place would be read short (a sound that ends at once). A changed
// file is written beside the old one and then takes its name whole; an unchanged one
// keeps its content and only gets a new time, so that the build sees it made.
bool WriteFile(const std::string &Path, const Bytes &Content)
{
    if (std::ifstream In{Path, std::ios::binary}) {
        const Bytes Old{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
        if (Old == Content)
            return ::utime(Path.c_str(), nullptr) == 0;
    }
    const std::string Temporary = Path + "." + std::to_string(::getpid()) + ".new";
    std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char *>(Content.data()), static_cast<std::streamsize>(Content.size()));
    Out.close();
    if (!Out || std::rename(Temporary.c_str(), Path.c_str()) != 0) {
        std::remove(Temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Resource folder> <program icon file>\n", argv[0]);
        return 2;
    }
    const std::string IconFile = argv[2];
    const std::string Folder = std::string(argv[1]) + "/";
    // The pictures' text needs fonts, hence an application, but never a display:
    // a build in a terminal whose session names another platform must not need one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    for (const Resource &R : Resources()) {
        const Bytes Content = R.Make();
        if (Content.empty() || !WriteFile(Folder + R.Name, Content)) {
            std::fprintf(stderr, "%s: cannot write %s%s\n", argv[0], Folder.c_str(), R.Name.c_str());
            return 1;
        }
    }
    const Bytes Icon = PngFile(resgen::ProgramIcon());
    if (Icon.empty() || !WriteFile(IconFile, Icon)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], IconFile.c_str());
        return 1;
    }
    return 0;
}
