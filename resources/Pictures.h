#pragma once
// The pictures of the Resource folder, drawn with QPainter: the button images and
// the two dial faces with their three hands; and the program's icon, which is built
// into the program itself.
// Drawing text needs a QGuiApplication (the offscreen platform will do).

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace resgen {

struct Picture {
    std::string Name;  // the file name in the Resource folder
    std::function<QImage()> Draw;
};

std::vector<Picture> Pictures();
QImage ProgramIcon();

} // namespace resgen
