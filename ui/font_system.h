// The fonts that Qt knows of: those that the windows draw with, until a
// text needs more.
#pragma once

#include <QFont>
#include <QString>

namespace ui {

// Gives Qt's font database, before it first looks for a font, the installed
// faces of the families that the windows draw with and no others: the
// layouts' families and the desktop's fonts, and where one of them is not
// installed, the families that fontconfig's rules name in its place (among
// which is the one that it chooses). fontconfig's rules stay the system's
// and the user's, so each font is the same file drawn with the same
// settings as with every font known. The first text in a number box that
// one of these fonts cannot draw (pasted Arabic, say) gives Qt every
// installed font, as without this. Call once, after the application is
// made and before any widget.
//
// Qt 6.4's fontconfig database lists every installed face, with its
// character set and languages, at the first font that any widget asks for
// (QFontconfigDatabase::populateFontDatabase); fontconfig's current
// configuration is what it lists. A Qt that listed families as they are
// asked for would let this go.
void LoadFonts();

// The font itself draws every character of text, with no fallback font: so
// it does whatever fonts Qt knows of.
bool DrawsAlone(const QFont& font, const QString& text);

}  // namespace ui
