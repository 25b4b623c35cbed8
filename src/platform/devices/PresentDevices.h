#pragma once
// The devices present on the machine's physical buses, by name: the product names USB devices
// report (<root>/sys/bus/usb/devices/*/product). Any thread.
//
// The camera registry of the environment check compares the names of the video capture devices
// with these: a capture device with a twin here is a real camera; one without (a v4l2loopback
// device, another software camera) is virtual. Linux names a UVC camera's video node after the
// USB product, either exactly, cut to the 31 bytes a V4L2 card name holds, or as
// "<product>: <entity>" ("Integrated Camera: Integrated C"); NamesSameDevice accepts those three
// forms and nothing else.
#include <string>
#include <vector>

namespace devices {

// Distinct product names of the USB devices under root, in sorted order of their sysfs names.
std::vector<std::string> ListPresentDeviceNames(const std::string& root = "/");

// Whether a video capture device named captureName is the present device named presentName.
bool NamesSameDevice(const std::string& captureName, const std::string& presentName);

}  // namespace devices
