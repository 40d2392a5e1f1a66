// The pictures of the artwork that are not toolbar or tree images: the about
// picture, the application icon and the slider cursor.
#pragma once

#include <QImage>

namespace artwork {

// The about picture: paper, a double frame, distant ink-wash hills, the name
// and a seal.
QImage DrawAboutPicture();
// The application icon at any size: an indigo volume with a paper title slip
// and a vermilion seal.
QImage DrawAppIcon(int size);
// A small slider cursor: a horizontal double arrow with a grip, outlined so it
// shows on light and dark ground. Hot spot at the centre (16, 16).
QImage DrawCursor();

}  // namespace artwork
