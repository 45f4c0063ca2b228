# What every Windows program of the project gets:
#   - its manifest as a resource: long paths (longPathAware), no request for elevation, the Windows
#     versions it is written for, and with WINDOW the Common Controls 6 a window draws with and
#     per-monitor dpi awareness;
#   - with ICON, that icon as the program's first icon resource (what Explorer shows);
#   - version information (name, version, description) as Explorer shows it;
#   - `cmake --install` installs it stripped: the runtime is linked in statically, and its symbols
#     are most of the file.
# Call it after the install(TARGETS) of the program:
#   parvelox_windows_program(TARGET DESCRIPTION "text" [COMPONENT name] [WINDOW] [ICON file.ico])
# The resource script it makes is in the variable <TARGET>_RESOURCES afterwards, for a test
# program that should run with the same manifest.
set(PARVELOX_WINDOWS_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/windows)

function(parvelox_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOW" "DESCRIPTION;COMPONENT;ICON" "")
  set(component)
  if(arg_COMPONENT)
    set(component COMPONENT ${arg_COMPONENT})
  endif()
  set(PARVELOX_PROGRAM_NAME ${target})
  set(PARVELOX_PROGRAM_FILE ${target}.exe)
  set(PARVELOX_PROGRAM_DESCRIPTION "${arg_DESCRIPTION}")
  set(PARVELOX_MANIFEST_DEPENDENCY "")
  set(PARVELOX_MANIFEST_WINDOW_SETTINGS "")
  set(PARVELOX_ICON_RESOURCE "")
  if(arg_ICON)
    set(PARVELOX_ICON_RESOURCE "1 ICON \"${arg_ICON}\"")
  endif()
  if(arg_WINDOW)
    string(CONCAT PARVELOX_MANIFEST_WINDOW_SETTINGS
           "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
           "true/pm</dpiAware>\n"
           "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
           "PerMonitorV2, PerMonitor</dpiAwareness>\n")
    string(CONCAT PARVELOX_MANIFEST_DEPENDENCY
           "  <dependency>\n    <dependentAssembly>\n"
           "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\"\n"
           "                        version=\"6.0.0.0\" processorArchitecture=\"amd64\"\n"
           "                        publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
           "    </dependentAssembly>\n  </dependency>\n")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(PARVELOX_MANIFEST_FILE ${folder}/${target}.manifest)
  configure_file(${PARVELOX_WINDOWS_RESOURCES}/program.manifest.in ${PARVELOX_MANIFEST_FILE} @ONLY)
  configure_file(${PARVELOX_WINDOWS_RESOURCES}/program.rc.in ${folder}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
  set_property(SOURCE ${folder}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${PARVELOX_MANIFEST_FILE} ${arg_ICON})
  set(${target}_RESOURCES ${folder}/${target}.rc PARENT_SCOPE)
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "no strip program for ${target}")
  endif()
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}.exe\"
    COMMAND_ERROR_IS_FATAL ANY)" ${component})
endfunction()
