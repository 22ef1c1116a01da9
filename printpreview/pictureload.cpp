/*
 * Decodes an image file and shows it in a label by painting it onto a canvas of the label's size.
 * The input checks and the decoding come before the first change to the label, so those failures
 * leave its old picture in place.
 */
#include "printpreview/pictureload.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace modPictureEx {

bool loadPictureGdip(const QString& fileName, QLabel* box, bool grow, QString& errorText)
{
    if (!box || fileName.trimmed().isEmpty()) {
        errorText = QStringLiteral("Eingabeparameter fehlen");
        return false;
    }
    if (!QFileInfo(fileName).isFile()) {
        errorText = QStringLiteral("Datei existiert nicht");
        return false;
    }
    errorText.clear();
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull()) {
        errorText = QStringLiteral("Bitmap kann nicht geöffnet werden");
        return false;
    }
    if (image.width() <= 0 || image.height() <= 0) {
        errorText = QStringLiteral("Bitmap-Abmessungen nicht verfügbar");
        return false;
    }

    box->setFrameShape(QFrame::NoFrame);
    box->setPixmap(QPixmap());
    // Growing must come before the canvas is made, because the canvas takes its size from the box.
    if (grow)
        box->resize(std::max(box->width(), image.width()), std::max(box->height(), image.height()));

    QPixmap canvas(box->size());
    // A box without width or height gives a null pixmap; the box has already lost its frame and
    // picture by then.
    if (canvas.isNull()) {
        errorText = QStringLiteral("Graphikobjekt nicht verfügbar");
        return false;
    }
    // A new pixmap has undefined content, so the area around the image needs a fill.
    canvas.fill(box->palette().color(box->backgroundRole()));
    QPainter painter(&canvas);
    if (!painter.isActive()) {
        errorText = QStringLiteral("Graphikobjekt nicht verfügbar");
        return false;
    }
    // Centred without rounding: a box smaller than the image cuts it equally on both sides.
    const QPointF at((canvas.width() - image.width()) / 2.0, (canvas.height() - image.height()) / 2.0);
    painter.drawImage(at, image);
    // Painting has to end before the pixmap is handed on.
    if (!painter.end()) {
        errorText = QStringLiteral("Bild kann nicht gezeichnet werden");
        return false;
    }
    box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setPixmap(canvas);
    return true;
}

} // namespace modPictureEx
