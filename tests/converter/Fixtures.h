#pragma once
// Source files for the converter tests, made on first use with the ffmpeg command
// from its lavfi sources (or written directly where exact sample values matter)
// into one private folder that lives for the whole test program.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The path of the named fixture, made on first request.
QString Fixture(const QString &Name);
// The folder that holds the fixtures.
QString FixtureDir();

// Runs the ffmpeg command (quiet, overwriting); Stdout, when given, receives its output.
bool Ffmpeg(const QStringList &Arguments, const QString &Stdout = {});

// Writes a 44,100 Hz stereo s16 WAV of the given interleaved samples.
void WriteStereoWav(const QString &Path, const std::vector<std::int16_t> &Samples);
// The same with any rate and channel count in its header (the byte rate wraps as the
// 32-bit field does).
void WriteWav(const QString &Path, std::uint32_t Rate, std::uint16_t Channels, const std::vector<std::int16_t> &Samples);

// The bytes of the "data" chunk of a RIFF WAVE file (walked chunk by chunk).
QByteArray WavData(const QByteArray &File);

QByteArray ReadAll(const QString &Path);
