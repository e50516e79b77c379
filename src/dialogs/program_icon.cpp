/*
 * Wraps the built-in pixels in a QImage without copying them; the QPixmap made from it copies
 * them.
 */
#include "dialogs/program_icon.hpp"

#include <QImage>
#include <QPixmap>

namespace novek {

QIcon ProgramIcon() {
    const QImage image(kProgramIconRgba, kProgramIconWidth, kProgramIconHeight,
                       kProgramIconWidth * 4, QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace novek
