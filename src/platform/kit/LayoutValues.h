#pragma once
// Values of layout attributes (skin/README.md) and the layouts' text markup. Pure; any thread.
#include <QColor>
#include <QString>
#include <string>

namespace kit {

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Colour from "#AARRGGBB" / "#RRGGBB" / "0xAARRGGBB"; invalid colour for anything else.
QColor ParseColor(const std::wstring& text);
// "l,t,r,b" (missing values 0).
Insets ParseInsets(const std::wstring& text);
// The layouts' markup as Qt rich text.
QString MarkupToHtml(const std::wstring& text);
// "true" or "1".
bool ParseBool(const std::wstring& text);
// A decimal integer; 0 when the text is not one.
int ParseInt(const std::wstring& text);
std::wstring ToLower(std::wstring text);

}  // namespace kit
