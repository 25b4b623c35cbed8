// Draws every picture the skin layouts reference, into the folder given as the only argument.
// Run at build time (QT_QPA_PLATFORM=offscreen); nothing it draws is kept in the source tree.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

const QColor kPrimary(0x2F, 0x80, 0xED);
const QColor kNavy(0x1F, 0x2A, 0x44);
const QColor kGreen(0x27, 0xAE, 0x60);
const QColor kRed(0xEB, 0x57, 0x57);
const QColor kGrey(0x8A, 0x94, 0xA6);

QString g_out;
int g_failures = 0;

QFont CjkFont(int px, bool bold = false) {
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

void Save(const QString& name, const QImage& img) {
  QString path = g_out + "/" + name;
  QDir().mkpath(QFileInfo(path).path());
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    ++g_failures;
  }
}

QImage Draw(int w, int h, const std::function<void(QPainter&)>& paint) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paint(p);
  p.end();
  return img;
}

void LoginTabs() {
  // The underline of the two login tabs: the left half for the phone tab, the right for the other.
  for (int i = 1; i <= 2; ++i) {
    Save(QString("tab_%1.png").arg(i), Draw(400, 4, [i](QPainter& p) {
           p.fillRect(QRect(0, 3, 400, 1), QColor(0xE3, 0xE8, 0xEF));
           QPainterPath bar;
           bar.addRoundedRect(QRectF(i == 1 ? 60 : 260, 0, 80, 4), 2, 2);
           p.fillPath(bar, kPrimary);
         }));
  }
}

void RefreshButton() {
  Save("re_button.png", Draw(100, 40, [](QPainter& p) {
         QPainterPath r;
         r.addRoundedRect(QRectF(0.5, 0.5, 99, 39), 4, 4);
         p.fillPath(r, QColor(0xF0, 0xF3, 0xF7));
         p.setPen(QPen(QColor(0xD5, 0xDB, 0xE5), 1));
         p.drawPath(r);
         p.setPen(QPen(kPrimary, 2));
         p.drawArc(QRectF(12, 12, 16, 16), 30 * 16, 300 * 16);
         p.drawLine(QPointF(26, 12), QPointF(28, 17));
         p.setFont(CjkFont(13));
         p.setPen(kGrey);
         p.drawText(QRect(32, 0, 64, 40), Qt::AlignCenter, QStringLiteral("点击刷新"));
       }));
}

void NetworkPicture() {
  Save("network.png", Draw(200, 150, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xEE, 0xF3, 0xFB));
         p.drawEllipse(QRectF(25, 5, 150, 140));
         QPointF c(100, 100);
         for (int i = 0; i < 3; ++i) {
           qreal r = 22 + i * 20;
           p.setPen(QPen(QColor(0xA9, 0xB8, 0xCF), 8, Qt::SolidLine, Qt::RoundCap));
           p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
         }
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xA9, 0xB8, 0xCF));
         p.drawEllipse(c, 7, 7);
         p.setBrush(kRed);
         p.drawEllipse(QPointF(140, 105), 16, 16);
         p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(140, 96), QPointF(140, 107));
         p.drawPoint(QPointF(140, 114));
       }));
}

void TabBar() {
  struct State {
    const char* name;
    QColor fill;
  } states[] = {
      {"normal", QColor(0x2A, 0x30, 0x55)}, {"hot", QColor(0x37, 0x3F, 0x6B)}, {"pushed", QColor(0xFF, 0xFF, 0xFF)}};
  for (const auto& s : states) {
    Save(QString("web_skin/tabbar_%1.png").arg(s.name), Draw(150, 45, [&s](QPainter& p) {
           QPainterPath path;
           path.addRoundedRect(QRectF(2, 8, 146, 45), 6, 6);
           p.fillPath(path, s.fill);
         }));
  }
}

void CloseMarks() {
  auto mark = [](QColor bg, QColor fg, int size, qreal pad) {
    return Draw(size, size, [=](QPainter& p) {
      if (bg.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawEllipse(QRectF(0, 0, size, size));
      }
      p.setPen(QPen(fg, size / 10.0 + 0.8, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(pad, pad), QPointF(size - pad, size - pad));
      p.drawLine(QPointF(size - pad, pad), QPointF(pad, size - pad));
    });
  };
  Save("close_normal.png", mark(Qt::transparent, kGrey, 24, 7));
  Save("close_hot.png", mark(QColor(0xF2, 0xF4, 0xF7), kRed, 24, 7));
  Save("close_white.png", mark(Qt::transparent, Qt::white, 24, 7));
  Save("web_skin/tab_close.png", mark(Qt::transparent, kGrey, 13, 3));
  Save("web_skin/tab_close_hot.png", mark(kRed, Qt::white, 13, 3.5));
}

// One icon of the environment check: a rounded tile with a simple symbol.
void CheckIcons() {
  struct Icon {
    const char* file;
    QColor color;
    std::function<void(QPainter&)> symbol;
  };
  QPen white(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  std::vector<Icon> icons = {
      {"wangluo", QColor(0x2F, 0x80, 0xED),
       [=](QPainter& p) {
         p.setPen(white);
         for (int i = 0; i < 3; ++i)
           p.drawArc(QRectF(24 - 6 - i * 6, 30 - 6 - i * 6, 12 + i * 12, 12 + i * 12), 45 * 16, 90 * 16);
         p.setBrush(Qt::white);
         p.drawEllipse(QPointF(24, 31), 2, 2);
       }},
      {"shijian", QColor(0x56, 0xCC, 0xF2),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawEllipse(QPointF(24, 24), 12, 12);
         p.drawLine(QPointF(24, 24), QPointF(24, 16));
         p.drawLine(QPointF(24, 24), QPointF(30, 27));
       }},
      {"yichang", QColor(0xF2, 0x99, 0x4A),
       [=](QPainter& p) {
         p.setPen(white);
         QPolygonF t;
         t << QPointF(24, 11) << QPointF(37, 35) << QPointF(11, 35);
         p.drawPolygon(t);
         p.drawLine(QPointF(24, 19), QPointF(24, 27));
         p.drawPoint(QPointF(24, 31));
       }},
      {"wenjian", QColor(0x27, 0xAE, 0x60),
       [=](QPainter& p) {
         p.setPen(white);
         QPolygonF f;
         f << QPointF(15, 11) << QPointF(28, 11) << QPointF(34, 17) << QPointF(34, 37) << QPointF(15, 37);
         p.drawPolygon(f);
         p.drawLine(QPointF(19, 24), QPointF(30, 24));
         p.drawLine(QPointF(19, 30), QPointF(30, 30));
       }},
      {"xuniji", QColor(0x9B, 0x51, 0xE0),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawRoundedRect(QRectF(11, 13, 26, 18), 2, 2);
         p.drawLine(QPointF(19, 36), QPointF(29, 36));
         p.drawLine(QPointF(24, 31), QPointF(24, 36));
       }},
      {"jianpan", QColor(0x2D, 0x9C, 0xDB),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawRoundedRect(QRectF(9, 16, 30, 17), 3, 3);
         for (int i = 0; i < 4; ++i) p.drawPoint(QPointF(15 + i * 6, 22));
         p.drawLine(QPointF(17, 28), QPointF(31, 28));
       }},
      {"xunishexiangtou", QColor(0xEB, 0x57, 0x57),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawRoundedRect(QRectF(10, 16, 20, 16), 3, 3);
         QPolygonF l;
         l << QPointF(30, 21) << QPointF(38, 17) << QPointF(38, 31) << QPointF(30, 27);
         p.drawPolygon(l);
         p.drawLine(QPointF(12, 12), QPointF(36, 36));
       }},
      {"shexiangtou", QColor(0x21, 0x96, 0xF3),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawEllipse(QPointF(24, 21), 10, 10);
         p.drawEllipse(QPointF(24, 21), 3.5, 3.5);
         p.drawLine(QPointF(17, 37), QPointF(31, 37));
         p.drawLine(QPointF(24, 31), QPointF(24, 37));
       }},
      {"pingmu", QColor(0x6F, 0xCF, 0x97),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawRoundedRect(QRectF(10, 12, 28, 19), 2, 2);
         p.drawLine(QPointF(18, 37), QPointF(30, 37));
         p.drawLine(QPointF(24, 31), QPointF(24, 37));
       }},
      {"yuancheng", QColor(0xBB, 0x6B, 0xD9),
       [=](QPainter& p) {
         p.setPen(white);
         p.drawRoundedRect(QRectF(9, 11, 18, 13), 2, 2);
         p.drawRoundedRect(QRectF(21, 24, 18, 13), 2, 2);
         p.drawLine(QPointF(14, 28), QPointF(14, 33));
         p.drawLine(QPointF(14, 33), QPointF(18, 33));
       }},
  };
  for (const auto& icon : icons) {
    Save(QString("checkImage/%1.png").arg(icon.file), Draw(48, 48, [&icon](QPainter& p) {
           QPainterPath tile;
           tile.addRoundedRect(QRectF(0, 0, 48, 48), 12, 12);
           QLinearGradient g(0, 0, 48, 48);
           g.setColorAt(0, icon.color.lighter(115));
           g.setColorAt(1, icon.color);
           p.fillPath(tile, g);
           icon.symbol(p);
         }));
  }
  Save("checkImage/success.png", Draw(24, 24, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(kGreen);
         p.drawEllipse(QRectF(0, 0, 24, 24));
         p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPolyline(QPolygonF() << QPointF(6.5, 12.5) << QPointF(10.5, 16.5) << QPointF(17.5, 8.5));
       }));
  Save("checkImage/failure.png", Draw(24, 24, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         p.drawEllipse(QRectF(0, 0, 24, 24));
         p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(8, 8), QPointF(16, 16));
         p.drawLine(QPointF(16, 8), QPointF(8, 16));
       }));
}

// The face scan: a frame around the face area and a scan line that sweeps down and up; frame n of
// the files rong_00000 … rong_00298 (even numbers) is step n/2 of 150.
void ScanAnimation() {
  const int w = 300, h = 300;
  for (int n = 0; n < 300; n += 2) {
    double t = n / 300.0;
    Save(QString("rong/rong_%1.png").arg(n, 5, 10, QChar('0')), Draw(w, h, [=](QPainter& p) {
           QPen corner(QColor(0x4F, 0xC3, 0xF7), 5, Qt::SolidLine, Qt::RoundCap);
           p.setPen(corner);
           const int m = 30, L = 40;
           p.drawLine(m, m, m + L, m);
           p.drawLine(m, m, m, m + L);
           p.drawLine(w - m, m, w - m - L, m);
           p.drawLine(w - m, m, w - m, m + L);
           p.drawLine(m, h - m, m + L, h - m);
           p.drawLine(m, h - m, m, h - m - L);
           p.drawLine(w - m, h - m, w - m - L, h - m);
           p.drawLine(w - m, h - m, w - m, h - m - L);
           double phase = std::fmod(t * 3.0, 1.0);
           double y = m + 10 + (h - 2 * m - 20) * (phase < 0.5 ? phase * 2 : 2 - phase * 2);
           QLinearGradient glow(0, y - 40, 0, y);
           glow.setColorAt(0, QColor(0x4F, 0xC3, 0xF7, 0));
           glow.setColorAt(1, QColor(0x4F, 0xC3, 0xF7, 90));
           p.fillRect(QRectF(m + 6, y - 40, w - 2 * m - 12, 40), glow);
           p.setPen(QPen(QColor(0x81, 0xD4, 0xFA), 3));
           p.drawLine(QPointF(m + 6, y), QPointF(w - m - 6, y));
         }));
  }
}

// The start window: a 1200×700 waiting picture and a spinner of 12 frames.
void StartPictures() {
  Save("start/start_bg.png", Draw(1200, 700, [](QPainter& p) {
         QLinearGradient g(0, 0, 1200, 700);
         g.setColorAt(0, QColor(0x1E, 0x3C, 0x72));
         g.setColorAt(1, QColor(0x2A, 0x52, 0x98));
         p.fillRect(QRect(0, 0, 1200, 700), g);
         p.setPen(Qt::NoPen);
         for (int i = 0; i < 6; ++i) {
           QRadialGradient r(QPointF(150 + i * 210, i % 2 ? 120 : 600), 260);
           r.setColorAt(0, QColor(255, 255, 255, 22));
           r.setColorAt(1, QColor(255, 255, 255, 0));
           p.setBrush(r);
           p.drawEllipse(QPointF(150 + i * 210, i % 2 ? 120 : 600), 260, 260);
         }
         p.setPen(Qt::white);
         p.setFont(CjkFont(44, true));
         p.drawText(QRect(0, 210, 1200, 70), Qt::AlignCenter, QStringLiteral("在线考试客户端"));
         p.setFont(CjkFont(18));
         p.setPen(QColor(255, 255, 255, 190));
         p.drawText(QRect(0, 285, 1200, 40), Qt::AlignCenter, QStringLiteral("诚信考试 · 公平公正"));
       }));
  for (int f = 0; f < 12; ++f) {
    Save(QString("start/loading_%1.png").arg(f, 2, 10, QChar('0')), Draw(64, 64, [f](QPainter& p) {
           for (int i = 0; i < 12; ++i) {
             int age = (f - i + 12) % 12;
             QColor c(255, 255, 255, 255 - age * 18);
             p.save();
             p.translate(32, 32);
             p.rotate(i * 30);
             p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(0, -14), QPointF(0, -26));
             p.restore();
           }
         }));
  }
}

void LoginBanner() {
  Save("login_banner.png", Draw(450, 670, [](QPainter& p) {
         QLinearGradient g(0, 0, 450, 670);
         g.setColorAt(0, QColor(0x2F, 0x80, 0xED));
         g.setColorAt(1, QColor(0x1B, 0x4F, 0xA8));
         p.fillRect(QRect(0, 0, 450, 670), g);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(255, 255, 255, 28));
         p.drawEllipse(QPointF(380, 90), 150, 150);
         p.drawEllipse(QPointF(60, 600), 190, 190);
         p.setBrush(QColor(255, 255, 255, 235));
         QPainterPath sheet;
         sheet.addRoundedRect(QRectF(150, 250, 150, 190), 12, 12);
         p.drawPath(sheet);
         p.setPen(QPen(kPrimary, 6, Qt::SolidLine, Qt::RoundCap));
         for (int i = 0; i < 4; ++i) p.drawLine(QPointF(175, 290 + i * 30), QPointF(i == 3 ? 235 : 275, 290 + i * 30));
         p.setPen(Qt::white);
         p.setFont(CjkFont(30, true));
         p.drawText(QRect(0, 120, 450, 50), Qt::AlignCenter, QStringLiteral("在线考试"));
         p.setFont(CjkFont(16));
         p.drawText(QRect(0, 480, 450, 30), Qt::AlignCenter, QStringLiteral("安全 · 稳定 · 公平"));
       }));
}

// The login form's field marks (20 x 20, drawn at 40 x 40 for high DPI): the account, the phone
// and the password.
void FieldIcons() {
  const QPen line(kGrey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  Save("login_user.png", Draw(40, 40, [&](QPainter& p) {
         p.setPen(line);
         p.drawEllipse(QRectF(13, 5, 14, 14));
         p.drawArc(QRectF(6, 22, 28, 26), 0, 180 * 16);
       }));
  Save("login_phone.png", Draw(40, 40, [&](QPainter& p) {
         p.setPen(line);
         p.drawRoundedRect(QRectF(11, 3, 18, 34), 4, 4);
         p.drawLine(QPointF(17, 31), QPointF(23, 31));
       }));
  Save("login_lock.png", Draw(40, 40, [&](QPainter& p) {
         p.setPen(line);
         p.drawRoundedRect(QRectF(7, 17, 26, 20), 3, 3);
         p.drawArc(QRectF(12, 4, 16, 22), 0, 180 * 16);
         p.drawLine(QPointF(12, 15), QPointF(12, 17));
         p.drawLine(QPointF(28, 15), QPointF(28, 17));
         p.drawLine(QPointF(20, 25), QPointF(20, 29));
       }));
}

void HintIcons() {
  Save("hint_icon.png", Draw(64, 64, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xFD, 0xF1, 0xE3));
         p.drawEllipse(QRectF(0, 0, 64, 64));
         p.setBrush(QColor(0xF2, 0x99, 0x4A));
         p.drawEllipse(QRectF(10, 10, 44, 44));
         p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(32, 20), QPointF(32, 35));
         p.drawPoint(QPointF(32, 44));
       }));
  Save("camera_hint.png", Draw(96, 96, [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xE8, 0xF1, 0xFD));
         p.drawEllipse(QRectF(0, 0, 96, 96));
         p.setPen(QPen(kPrimary, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.setBrush(Qt::NoBrush);
         p.drawRoundedRect(QRectF(22, 32, 40, 32), 6, 6);
         QPolygonF l;
         l << QPointF(62, 42) << QPointF(76, 34) << QPointF(76, 62) << QPointF(62, 54);
         p.drawPolygon(l);
       }));
  Save("face_frame.png", Draw(120, 120, [](QPainter& p) {
         p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::DashLine));
         p.drawEllipse(QRectF(20, 10, 80, 100));
       }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);
  LoginTabs();
  RefreshButton();
  NetworkPicture();
  TabBar();
  CloseMarks();
  CheckIcons();
  ScanAnimation();
  StartPictures();
  LoginBanner();
  HintIcons();
  FieldIcons();
  return g_failures ? 1 : 0;
}
