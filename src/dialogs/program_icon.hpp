// The program's icon, decoded at build time (icon_pixels_gen): showing it
// then costs no image reader and no image-format plugins at start.
#pragma once

#include <QIcon>

namespace novek {

extern const int kProgramIconWidth;
extern const int kProgramIconHeight;
// Rows of RGBA pixels, four bytes each, without padding.
extern const unsigned char kProgramIconRgba[];

QIcon ProgramIcon();

}  // namespace novek
