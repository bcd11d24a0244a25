// A build-time tool: writes the program icon, drawn as XPM data in the
// source, as the two PNGs of the desktop icon theme and as the Windows .ico,
// so that every copy of the artwork comes from that one drawing.
//
//   icon_export <png 32 x 32> <png 16 x 16> <ico>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

#include "ui/icons.h"

namespace {

constexpr int kSize = 32;
constexpr int kSmallSize = 16;

void AppendLe16(QByteArray& out, std::uint16_t value) {
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void AppendLe32(QByteArray& out, std::uint32_t value) {
    AppendLe16(out, std::uint16_t(value & 0xffff));
    AppendLe16(out, std::uint16_t(value >> 16));
}

// Rows of a device-independent bitmap are padded to whole 32-bit words.
int DibStride(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// The colour table of a 16-colour icon image: black first, because the
// transparent pixels take index 0 and Windows draws them as the screen
// XOR their colour.
std::optional<QList<QRgb>> Palette16(const QImage& argb) {
    QList<QRgb> palette{qRgb(0, 0, 0)};
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0 || palette.contains(pixel))
                continue;
            if (qAlpha(pixel) != 255 || palette.size() == 16)
                return std::nullopt;
            palette.append(pixel);
        }
    }
    palette.resize(16, qRgb(0, 0, 0));
    return palette;
}

// One icon image as Windows stores it: a bitmap header with the height
// doubled (colour bitmap and mask), an optional colour table, the colour
// bitmap, then the 1-bit transparency mask; both bitmaps run bottom-up.
QByteArray IconImage(const QImage& argb, const QList<QRgb>& palette) {
    const int bitsPerPixel = palette.isEmpty() ? 32 : 4;
    const int width = argb.width();
    const int height = argb.height();
    const int colourStride = DibStride(width, bitsPerPixel);
    const int maskStride = DibStride(width, 1);

    QByteArray out;
    AppendLe32(out, 40);  // sizeof(BITMAPINFOHEADER)
    AppendLe32(out, std::uint32_t(width));
    AppendLe32(out, std::uint32_t(2 * height));
    AppendLe16(out, 1);  // planes
    AppendLe16(out, std::uint16_t(bitsPerPixel));
    AppendLe32(out, 0);  // BI_RGB
    AppendLe32(out, std::uint32_t((colourStride + maskStride) * height));
    AppendLe32(out, 0);
    AppendLe32(out, 0);
    AppendLe32(out, std::uint32_t(palette.size()));
    AppendLe32(out, 0);
    for (const QRgb colour : palette) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append('\0');
    }

    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(colourStride, '\0');
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (bitsPerPixel == 4) {
                const int index = qAlpha(pixel) == 0 ? 0 : int(palette.indexOf(pixel));
                row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            } else {
                row[4 * x] = char(qBlue(pixel));
                row[4 * x + 1] = char(qGreen(pixel));
                row[4 * x + 2] = char(qRed(pixel));
                row[4 * x + 3] = char(qAlpha(pixel));
            }
        }
        out.append(row);
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(argb.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

// An image of the .ico; an empty palette stores it as 32-bit colour with
// alpha, a palette of 16 as 4-bit indices.
struct IcoEntry {
    QImage argb;
    QList<QRgb> palette;
};

// The .ico container: a directory of the images, then the images.
QByteArray Ico(const QList<IcoEntry>& entries) {
    QList<QByteArray> images;
    for (const IcoEntry& entry : entries)
        images.append(IconImage(entry.argb, entry.palette));

    QByteArray out;
    AppendLe16(out, 0);
    AppendLe16(out, 1);  // an icon, not a cursor
    AppendLe16(out, std::uint16_t(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const IcoEntry& entry = entries[i];
        out.append(char(entry.argb.width()));
        out.append(char(entry.argb.height()));
        out.append(char(entry.palette.size()));  // colour count; 0 for 32-bit colour
        out.append('\0');
        AppendLe16(out, 1);  // planes
        AppendLe16(out, std::uint16_t(entry.palette.isEmpty() ? 32 : 4));
        AppendLe32(out, std::uint32_t(images[i].size()));
        AppendLe32(out, offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <png %dx%d> <png %dx%d> <ico>\n", argv[0], kSize, kSize,
                     kSmallSize, kSmallSize);
        return 2;
    }
    const QImage icon = QImage(ui::kProgramIconXpm).convertToFormat(QImage::Format_ARGB32);
    // The .ico keeps the drawing as it is, in 16 colours, so it must fit.
    const std::optional<QList<QRgb>> palette = Palette16(icon);
    if (icon.size() != QSize(kSize, kSize) || !palette) {
        std::fprintf(stderr, "%s: the program icon is not a %dx%d image of at most 16 colours\n",
                     argv[0], kSize, kSize);
        return 1;
    }
    const QImage small =
        icon.scaled(kSmallSize, kSmallSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QString png = QString::fromLocal8Bit(argv[1]);
    const QString smallPng = QString::fromLocal8Bit(argv[2]);
    const QString ico = QString::fromLocal8Bit(argv[3]);
    // The scaled image has blends of the colours, so it is stored as 32 bits.
    if (!icon.save(png, "PNG") || !small.save(smallPng, "PNG") ||
        !WriteFile(ico, Ico({{icon, *palette}, {small, {}}}))) {
        std::fprintf(stderr, "%s: cannot write the icon files\n", argv[0]);
        return 1;
    }
    return 0;
}
