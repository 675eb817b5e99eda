#pragma once
// The pictures of the Resource folder, drawn with QPainter: the button images,
// the two dial faces with their three hands, and the program's icon.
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

} // namespace resgen
