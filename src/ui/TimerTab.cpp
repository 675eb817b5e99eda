#include "TimerTab.h"

#include "Functions.h"
#include "ImageResource.h"

namespace peltaro {

namespace {
constexpr int DialSize = 400;
constexpr int HandWidth = 16;
} // namespace

TimerTab::TimerTab(QWidget *Parent)
    : QWidget(Parent), FBufferDashboard(DialSize * DialSize, 0), FBufferDial(DialSize * DialSize, 0)
{
    setObjectName(QStringLiteral("TabSheet1"));
    // A face that cannot be read leaves its buffer clear and ends the run once the
    // event loop starts; a hand that cannot be read ends the process at once.
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dashboard.png"), DialSize, DialSize, FBufferDashboard.data());
    FBitmapPointer.reset(LoadImageSized(ResourcePath + QStringLiteral("Pointer.png"), HandWidth, DialSize));
    LoadImageToBuffer(ResourcePath + QStringLiteral("Dial.png"), DialSize, DialSize, FBufferDial.data());
    FBitmapMinute.reset(LoadImageSized(ResourcePath + QStringLiteral("Minute.png"), HandWidth, DialSize));
    FBitmapSecond.reset(LoadImageSized(ResourcePath + QStringLiteral("Second.png"), HandWidth, DialSize));
}

TimerTab::~TimerTab() = default;

} // namespace peltaro
