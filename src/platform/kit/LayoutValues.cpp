#include "platform/kit/LayoutValues.h"

#include <cwctype>

namespace kit {

bool ParseBool(const std::wstring& v) { return v == L"true" || v == L"1"; }
int ParseInt(const std::wstring& v) {
  try {
    return std::stoi(v);
  } catch (...) {
    return 0;
  }
}
std::wstring ToLower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

QColor ParseColor(const std::wstring& text) {
  std::wstring t = text;
  if (t.rfind(L"#", 0) == 0) t.erase(0, 1);
  else if (t.rfind(L"0x", 0) == 0 || t.rfind(L"0X", 0) == 0) t.erase(0, 2);
  else return QColor();
  if (t.empty() || t.size() > 8) return QColor();
  for (wchar_t c : t)
    if (!std::iswxdigit(c)) return QColor();
  unsigned long v = std::stoul(t, nullptr, 16);
  if (t.size() <= 6) v |= 0xFF000000ul;
  return QColor::fromRgba(static_cast<QRgb>(v));
}

Insets ParseInsets(const std::wstring& text) {
  Insets r;
  int* f[4] = {&r.left, &r.top, &r.right, &r.bottom};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t comma = text.find(L',', start);
    *f[i] = ParseInt(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return r;
}

QString MarkupToHtml(const std::wstring& text) {
  QString out;
  size_t i = 0;
  auto esc = [&out](wchar_t c) {
    switch (c) {
      case L'<':
        out += "&lt;";
        break;
      case L'>':
        out += "&gt;";
        break;
      case L'&':
        out += "&amp;";
        break;
      case L'\n':
        out += "<br/>";
        break;
      default:
        out += QString::fromWCharArray(&c, 1);
    }
  };
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c == L'<' || c == L'{') {
      wchar_t close = c == L'<' ? L'>' : L'}';
      size_t end = text.find(close, i + 1);
      if (end != std::wstring::npos) {
        std::wstring tag = text.substr(i + 1, end - i - 1);
        std::wstring name = ToLower(tag.substr(0, tag.find(L' ')));
        std::wstring arg = tag.find(L' ') == std::wstring::npos ? L"" : tag.substr(tag.find(L' ') + 1);
        bool known = true;
        if (name == L"c") {
          QColor col = ParseColor(arg);
          out += QString("<span style=\"color:%1\">").arg(col.isValid() ? col.name() : "#000000");
        } else if (name == L"/c") out += "</span>";
        else if (name == L"b" || name == L"/b" || name == L"i" || name == L"/i" || name == L"u" || name == L"/u")
          out += "<" + QString::fromStdWString(name) + ">";
        else if (name == L"n") out += "<br/>";
        else if (name == L"y" || name == L"x" || name == L"/y" || name == L"/x" || name == L"p" || name == L"/p" ||
                 name == L"f" || name == L"/f") { /* spacing and font marks */
        } else known = false;
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    esc(c);
    ++i;
  }
  return out;
}

}  // namespace kit
