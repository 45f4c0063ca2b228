# The test sources the Windows build leaves out (see tests/CMakeLists.txt): what they check needs
# file modes and owners, FIFOs, sockets, fork, mounts, setenv, the external extractors or program
# runs, or the per-user configuration folder that Windows replaces by the executable's folder and
# the Windows folder.
set(PARVELOX_POSIX_ONLY_TESTS
    ${CMAKE_CURRENT_SOURCE_DIR}/support/program_runner.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/extractors.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/hostile_packages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/fault_injection_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lha/lha_archive_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lha/lh5_encoder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/lha/lh5_decoder_extractors_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_folder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_checks_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/atomic_file_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/folder_lock_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/presence_lock_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/system_paths_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/fault_injection_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/profile_access_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/profile_snapshot_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/settings_file_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/profile/tool_registry_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/archive_command_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/changed_elsewhere_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/command_faults_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/hostile_packages_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/info_file_command_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/settings_commands_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/startup_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ui/window_file_commands_test.cpp)

# Test cases that spell their paths the POSIX way ("/a/one.txt", "pkg/game.qvi") and check
# results that follow from "/" being the separator; on Windows "\" is, and these cases would need
# their Windows-style twins. The byte-for-byte check of parvelox-pack.exe in ./test covers the
# same commands with Windows paths. ShiftJis.InvalidBytesReadAsReplacementCharacters checks the
# single bytes 0x80, 0xA0 and 0xFD-0xFF by the rule before they got characters of their own
# (shift_jis_single_bytes_test.cpp has the rule both builds follow now).
set(PARVELOX_POSIX_PATH_TESTS
    PathStyle.EachStyleSplitsOnlyAtItsOwnSeparator
    ShiftJis.InvalidBytesReadAsReplacementCharacters
    ListedFilesTest.RemoveRowFreesItsNameAndIgnoresAnIndexPastTheEnd
    PackageFileTest.ThreeRowsThenTwoLeaveKeysTwoAndThree
    PackageFileTest.DuplicateNamesAreRefusedOnLoadWithTheRegistrysMessage
    PackageFileTest.TheLoadReportsEachRowItLeftOut
    PackageFileTest.AHundredThousandRowsLoadInOrder
    InfoFile.StarHunterExampleMatchesTheFixtureByteForByte
    InfoFile.ContentRulesGiveTheWholeFile
    InfoFile.NamedFilesNeedNotExist
    InfoFile.PackageFolderThatCannotBeMadeRefusesBeforeAnythingIsWritten
    Projects/ImportProjectTest.*
    ArchiveCommandLine.NamesEachMemberAndQuotesOnlyWhatNeedsIt
    DropOnListTest.RefusesADuplicateNameWithOneWarningAndTakesTheRest
    DroppedPathForFieldTest.*
    Entries/AcceptStartDialogTest.*
    PathFromPackageFolderTest.TakesARelativePathFromThePackageFilesFolder
    PathForPackageTest.*
    ListedFilesTest.ForgetOfAnUnlistedNameChangesNothing
    ListedFilesTest.NamesStayWithTheirRowsAsTheListGrowsAndRowsAreRemoved
    PackageFileTest.SavesAWholeDescriptionAndLoadsItBack
    PackageFileTest.ManyDuplicateRowsAreToldAsOneMessage
    PackageFileTest.TheLoadReportsEachValueItCouldNotKeepWhole
    PackageFileTest.AnyValueOfNLoadsWithoutHangingAndSkipsGaps
    WindowsNames.TheListTheGatheringAndTheArchiverRefuseTheSameNames
    ArchiveRules.AnArchivePathIsInsideThePackageFolderWhereverItsLinksLead
    ClearListCommandTest.AsksWithCancelAsDefaultAndClearsOnlyOnOk
    DeleteRowCommandTest.FreesTheNameSoThatAFileOfTheSameNameCanBeListed
    SaveCommandTest.*
    Cases/DeleteRowCommandTest.*)
