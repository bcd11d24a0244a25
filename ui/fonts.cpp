#include "fonts.h"

#include <QString>
#include <QStringList>

namespace ui {

QFont ResolveFont(const FontSpec& spec) {
    const QString family = QString::fromUtf8(spec.family.data(), static_cast<qsizetype>(spec.family.size()));
    QFont font;
    font.setFamilies({family});
    font.setPointSizeF(spec.points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace ui
