#pragma once
// The error window's pictures, drawn here rather than shipped as files.
#include <QPixmap>

namespace talmo::framework {

// 479 x 209: raised frame, blue band with the product name, white panel.
QPixmap erroBackground();
// 48 x 49: a white exclamation mark in a dark-blue disc, on a clear ground.
QPixmap erroExclamation();

} // namespace talmo::framework
