#pragma once
// The "Timer" tab: the dial and the countdown's controls.

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

namespace peltaro {

class TimerTab : public QWidget {
public:
    explicit TimerTab(QWidget *Parent);
    ~TimerTab() override;
    TimerTab(const TimerTab &) = delete;
    TimerTab &operator=(const TimerTab &) = delete;

private:
    // The dial's pictures, each read and scaled once.
    std::vector<std::uint32_t> FBufferDashboard;
    std::unique_ptr<QImage> FBitmapPointer;
    std::vector<std::uint32_t> FBufferDial;
    std::unique_ptr<QImage> FBitmapMinute;
    std::unique_ptr<QImage> FBitmapSecond;
};

} // namespace peltaro
