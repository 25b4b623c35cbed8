# The fuzz targets, one line each: the name (its TAVRO_FUZZ_TARGET entry in a fuzz/*.cpp file and
# its seed folder seeds/<name>/), the program sources the entry needs, relative to the source
# root, after LIBS the system libraries it links and after QT the Qt 6 modules (Core, Gui, Network)
# it links. Sources named by several targets are compiled once.
set(net_parsers src/common/JsonMembers.cpp src/net/ResponseParsers.cpp src/common/Strings.cpp src/platform/os/Os.cpp)
set(net_cookies src/net/LoginCookies.cpp src/net/HeaderBlock.cpp src/common/Strings.cpp src/platform/os/Os.cpp)
set(common_files src/common/IniFile.cpp src/common/Settings.cpp src/common/Log.cpp src/common/Paths.cpp
                 src/common/Strings.cpp src/platform/os/Os.cpp)

tavro_fuzz_target(qr_detail ${net_parsers})
tavro_fuzz_target(qr_state ${net_parsers})
tavro_fuzz_target(login_result ${net_parsers})
tavro_fuzz_target(im_account ${net_parsers})
tavro_fuzz_target(verify_request ${net_parsers})
tavro_fuzz_target(verify_result ${net_parsers})
tavro_fuzz_target(cloud_token ${net_parsers})
tavro_fuzz_target(object_id ${net_parsers})
tavro_fuzz_target(login_url ${net_parsers})
tavro_fuzz_target(set_cookie ${net_cookies})
tavro_fuzz_target(header_block ${net_cookies})
tavro_fuzz_target(app_alert src/im/AppAlertParser.cpp ${net_parsers})
tavro_fuzz_target(ini_file ${common_files})
tavro_fuzz_target(settings ${common_files})
tavro_fuzz_target(protected_value src/common/ProtectedValue.cpp src/common/Md5.cpp ${common_files})
tavro_fuzz_target(identify_serial hwstamp/SerialNumber.cpp)
tavro_fuzz_target(xmpp_message src/platform/chat/CommandWire.cpp LIBS strophe)
tavro_fuzz_target(delay_stamp src/platform/chat/CommandWire.cpp LIBS strophe)
tavro_fuzz_target(function_config src/face/FunctionConfigParser.cpp src/common/JsonMembers.cpp src/common/Strings.cpp src/platform/os/Os.cpp)
tavro_fuzz_target(version_info src/update/VersionInfo.cpp ${net_parsers})
tavro_fuzz_target(sntp_reply src/checks/ClockProbe.cpp)
tavro_fuzz_target(conflict_inventory src/checks/ConflictSoftwareProbe.cpp src/checks/RunningProcesses.cpp ${common_files})
tavro_fuzz_target(input_method_lists src/ui/ProtectedNameList.cpp src/common/ProtectedValue.cpp src/common/Md5.cpp
                  ${common_files})
tavro_fuzz_target(server_address src/common/ServerAddress.cpp ${common_files})
tavro_fuzz_target(debug_switches src/common/DebugSwitches.cpp ${common_files})
tavro_fuzz_target(crash_args src/platform/crash/CrashSender.cpp src/platform/crash/CrashUpload.cpp
                  src/net/HttpTransfer.cpp src/net/HeaderBlock.cpp src/common/JsonMembers.cpp ${common_files} LIBS curl)
tavro_fuzz_target(device_tree src/platform/devices/VideoCaptureDevices.cpp src/platform/devices/NetworkAdapters.cpp
                  src/platform/devices/PresentDevices.cpp src/platform/devices/SysfsFile.cpp
                  src/checks/VirtualMachineProbe.cpp)
tavro_fuzz_target(x_replies src/platform/desktop/XReplies.cpp)
tavro_fuzz_target(cookie_handover ${net_cookies})
tavro_fuzz_target(update_offer src/update/UpdateOffer.cpp src/update/UpdaterLaunch.cpp src/net/HttpTransfer.cpp
                  src/net/HeaderBlock.cpp ${common_files} LIBS curl)
tavro_fuzz_target(picture_header src/net/PictureHeader.cpp src/common/Strings.cpp src/platform/os/Os.cpp QT Gui)
tavro_fuzz_target(page_api_query src/platform/web/PageApiQuery.cpp QT Core)
tavro_fuzz_target(cookie_visitor src/platform/web/CookieRules.cpp src/browser/CCookieVisitorEx.cpp ${net_cookies}
                  QT Core Network)
