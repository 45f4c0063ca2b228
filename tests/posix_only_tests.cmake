# The test sources the Windows build leaves out (see tests/CMakeLists.txt): what they check needs
# file modes and owners, FIFOs, sockets, fork, mounts, setenv, the external extractors or program
# runs, or the per-user configuration folder that Windows replaces by the executable's folder and
# the Windows folder.
set(PARVELOX_POSIX_ONLY_TESTS
    ${CMAKE_CURRENT_SOURCE_DIR}/support/program_runner.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/extractors.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/fault_injection_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lha_archive_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lh5_encoder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_folder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/atomic_file_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/system_paths_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/fault_injection_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/profile_access_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/profile_snapshot_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/settings_file_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/tool_registry_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/archive_command_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/startup_test.cpp)
