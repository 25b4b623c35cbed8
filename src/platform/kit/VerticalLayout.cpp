#include "platform/kit/VerticalLayout.h"

namespace kit {

void VerticalLayout::SetPos(const QRect& rc) { LayoutBox(rc, false); }

QSize VerticalLayout::EstimateSize(QSize available) const { return Control::EstimateSize(available); }

}  // namespace kit
