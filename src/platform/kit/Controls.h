#pragma once
// Every control class of the skin, for window code that uses several of them. Each class has its
// own header (file named after the class); include that one where a single class is enough.
#include "platform/kit/Animation.h"
#include "platform/kit/Button.h"
#include "platform/kit/Container.h"
#include "platform/kit/Control.h"
#include "platform/kit/Edit.h"
#include "platform/kit/HorizontalLayout.h"
#include "platform/kit/Host.h"
#include "platform/kit/Label.h"
#include "platform/kit/List.h"
#include "platform/kit/ListContainerElement.h"
#include "platform/kit/Option.h"
#include "platform/kit/Progress.h"
#include "platform/kit/TabLayout.h"
#include "platform/kit/VerticalLayout.h"
