# Installation layout (README): one folder holding the program, the disk library, the command
# interpreter stand-in and the face models. Settings, conf_ini/, config.ini, the face-window texts
# and the database are delivered per installation (the simulator and make-unit-db write the demo's).
install(TARGETS TavroWebExamSystem dummy_cmd RUNTIME DESTINATION .)
# The crash sender, started by the fatal-signal handler from beside the program.
install(TARGETS crash_sender RUNTIME DESTINATION .)
install(TARGETS HwStamp LIBRARY DESTINATION .)
# The camera module (OpenCV's video capture and image writer), loaded from beside the program on
# the first camera use (src/platform/devices/CameraModule.h).
install(TARGETS TavroCamera LIBRARY DESTINATION .)
# The cascade module (OpenCV's cascade classifier), loaded from beside the program by the first
# face detector (src/platform/vision/CascadeModule.h).
install(TARGETS TavroCascade LIBRARY DESTINATION .)
# The face detector's and liveness engine's model (src/platform/vision/FaceDetector.h).
install(FILES ${TAVRO_VISION_MODELS} DESTINATION models)
# The environment check's list of conflicting programs (delivered with the program; an
# installation may replace it).
install(FILES ${CMAKE_SOURCE_DIR}/src/checks/conflict_software.ini DESTINATION .)
# The environment check on the command line (exam-check), beside the program.
install(TARGETS exam-check RUNTIME DESTINATION .)
# The administrator's other tools (on PATH as tavro-<tool> in the package): the camera check and
# the makers of the institution's database and protected values.
install(TARGETS face-probe make-unit-db protect-value RUNTIME DESTINATION .)
# The exam session's launcher and its window manager's configuration (packaging/ adds the
# session entry for display managers).
install(TARGETS tavro-exam-session RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/exam-session-openbox.xml DESTINATION .)
