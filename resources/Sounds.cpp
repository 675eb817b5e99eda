#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

namespace resgen {

namespace {

constexpr double Rate = 44100.0;
constexpr double TwoPi = 2.0 * std::numbers::pi;

Signal Silence(double Seconds)
{
    return Signal(static_cast<std::size_t>(std::lround(Seconds * Rate)), 0.0f);
}

// Adds Partials (frequency ratio, relative level, decay per second) of Frequency
// from Start for Length seconds, shaped by a short linear attack and release so
// no note clicks.
struct Partial {
    double Ratio;
    double Level;
    double Decay;
};

void AddNote(Signal &S, double Start, double Length, double Frequency, double Level,
             std::initializer_list<Partial> Partials, double Attack = 0.004, double Release = 0.010)
{
    const auto First = static_cast<std::size_t>(std::lround(Start * Rate));
    const auto Count = static_cast<std::size_t>(std::lround(Length * Rate));
    for (std::size_t I = 0; I < Count && First + I < S.size(); ++I) {
        const double T = static_cast<double>(I) / Rate;
        double Envelope = 1.0;
        if (T < Attack)
            Envelope = T / Attack;
        if (Length - T < Release)
            Envelope = std::min(Envelope, (Length - T) / Release);
        double Value = 0.0;
        for (const Partial &P : Partials)
            Value += P.Level * std::exp(-P.Decay * T) * std::sin(TwoPi * Frequency * P.Ratio * T);
        S[First + I] += static_cast<float>(Level * Envelope * Value);
    }
}

// Deterministic white noise in -1 .. 1.
class Noise {
public:
    float Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(FState)) / 2147483648.0f;
    }

private:
    std::uint32_t FState = 0x2545F491u;
};

// A two-pole resonator: rings at Frequency with the given bandwidth in Hz.
class Resonator {
public:
    Resonator(double Frequency, double Bandwidth)
    {
        const double R = std::exp(-std::numbers::pi * Bandwidth / Rate);
        FA1 = 2.0 * R * std::cos(TwoPi * Frequency / Rate);
        FA2 = -R * R;
        FGain = 1.0 - R;
    }
    float Next(float In)
    {
        const double Out = FGain * In + FA1 * FY1 + FA2 * FY2;
        FY2 = FY1;
        FY1 = Out;
        return static_cast<float>(Out);
    }

private:
    double FA1, FA2, FGain;
    double FY1 = 0.0, FY2 = 0.0;
};

// A click: noise through a resonator under a fast exponential decay.
void AddClick(Signal &S, double Start, double Frequency, double Bandwidth, double Decay, double Level)
{
    Noise N;
    Resonator R(Frequency, Bandwidth);
    const auto First = static_cast<std::size_t>(std::lround(Start * Rate));
    for (std::size_t I = First; I < S.size(); ++I) {
        const double T = static_cast<double>(I - First) / Rate;
        const double Envelope = std::exp(-Decay * T);
        if (Envelope < 1e-4)
            break;
        S[I] += static_cast<float>(Level * Envelope * R.Next(N.Next()));
    }
}

// Scales so the loudest sample reaches Peak.
void Normalize(Signal &S, double Peak)
{
    float Max = 0.0f;
    for (float V : S)
        Max = std::max(Max, std::fabs(V));
    if (Max > 0.0f)
        for (float &V : S)
            V = static_cast<float>(V * Peak / Max);
}

} // namespace

Signal AlarmClock1()
{
    // Four groups of four beeps, one group a second: the rhythm of a bedside alarm,
    // around 1 kHz where the ear is keen, softened by a few quieter harmonics.
    Signal S = Silence(4.0);
    for (int Group = 0; Group < 4; ++Group)
        for (int Beep = 0; Beep < 4; ++Beep)
            AddNote(S, Group * 1.0 + Beep * 0.13, 0.085, 1046.5, 1.0,
                    {{1.0, 1.0, 0.0}, {2.0, 0.30, 0.0}, {3.0, 0.12, 0.0}}, 0.005, 0.012);
    Normalize(S, 0.70);
    return S;
}

Signal AlarmClock2()
{
    // A bell arpeggio (C, E, G, C) struck three times, each time ringing out, then a
    // long final chord. The partials of a bell are not harmonic; the higher die first.
    const std::initializer_list<Partial> Bell = {
        {1.0, 1.0, 2.2}, {2.0, 0.55, 3.5}, {2.76, 0.35, 5.0}, {5.40, 0.18, 8.0}, {0.5, 0.25, 1.5}};
    const double Notes[] = {523.25, 659.26, 783.99, 1046.50};
    Signal S = Silence(5.5);
    for (int Round = 0; Round < 3; ++Round)
        for (int N = 0; N < 4; ++N) {
            const double Start = Round * 1.4 + N * 0.16;
            AddNote(S, Start, 5.5 - Start - 0.05, Notes[N], 1.0, Bell, 0.002, 0.30);
        }
    for (double Frequency : Notes)
        AddNote(S, 4.2, 1.25, Frequency, 0.8, Bell, 0.002, 0.40);
    Normalize(S, 0.85);  // a bell fades as it rings: a higher peak keeps it as loud as the beeps
    return S;
}

Signal Tick(int Number)
{
    Signal S = Silence(1.0);
    switch (Number) {
    case 1:  // a clock's escapement: a short bright click
        AddClick(S, 0.0, 3200.0, 900.0, 260.0, 1.0);
        break;
    case 2:  // a wood block
        AddNote(S, 0.0, 0.09, 820.0, 1.0, {{1.0, 1.0, 55.0}, {2.32, 0.5, 80.0}}, 0.0008, 0.01);
        break;
    case 3:  // a soft low knock
        AddNote(S, 0.0, 0.16, 170.0, 1.0, {{1.0, 1.0, 30.0}, {1.5, 0.3, 45.0}}, 0.002, 0.02);
        AddClick(S, 0.0, 900.0, 600.0, 400.0, 0.25);
        break;
    case 4:  // a metronome's beep
        AddNote(S, 0.0, 0.045, 1000.0, 1.0, {{1.0, 1.0, 0.0}}, 0.003, 0.008);
        break;
    default:  // tick and tock, half a second apart
        AddClick(S, 0.0, 2600.0, 700.0, 300.0, 1.0);
        AddClick(S, 0.5, 1500.0, 500.0, 300.0, 0.8);
        break;
    }
    Normalize(S, 0.55);
    return S;
}

} // namespace resgen
