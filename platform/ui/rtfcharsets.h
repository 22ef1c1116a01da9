#pragma once

#include <QByteArrayView>
#include <QString>

// Character sets of rich text: code pages of \ansicpgN and \fcharsetN, and the Symbol font.
namespace rtf {

// Code page that stands for "the font's own codes" (\fcharset2): no conversion.
constexpr int symbolCodePage = 42;

// Windows code page of an \fcharsetN value; 0 when the charset leaves the document's one.
int codePageOfCharset(int charset);

// Text of bytes in a Windows code page (1252 when the page is unknown here).
QString decodeCodePage(QByteArrayView bytes, int codePage);

// Unicode of a character of the Symbol font (0x20 to 0xFF); other codes come back unchanged.
char16_t symbolToUnicode(char16_t code);

// Byte of a character in Windows-1252, or -1 when the code page has no such character.
int cp1252Byte(char16_t c);

} // namespace rtf
