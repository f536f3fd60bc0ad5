# The tests that take ten seconds or more, with about the seconds each took
# in the debug preset (the sanitizers, ctest -j 6 on a loaded machine; the
# release preset's figure for tests the debug preset skips, and for the
# cluster's and the season map's tests). Only their
# order matters: ctest starts the costliest first, so that the suite does
# not end waiting for a long test started last. A test of a new name that
# takes that long belongs here.
set(dsdeval_long_tests
  "dsdnc.season_tools.0" 115
  "dsdnc.DsdncSafety.TwoRunsOfOneDayLeaveThePairOfOne" 111
  "dsdnc.campaign_recipe_365_days" 100
  "dsdnc.client" 70
  "dsdnc.DsdncSafety.SignalAtEachCreationAndRenameLeavesAllEarlierOrAllNewFiles" 68
  "dsdnc.DsdncOptions.DateOfTheNameAgainstTheHeader" 66
  "dsdnc.DsdncSafety.RenameFailingAtEitherFileLeavesTheEarlierResults" 49
  "dsdnc.season_tools.2" 45
  "dsdnc.campaign_recipe" 43
  "dsdnc.DsdncSafety.FullDiskIsOneLineWithTheReason" 42
  "dsdplot.MalformedDayHeapTest.HugeHeapObjectsNeverTakeDsdplotDown" 30
  "dsdnc.DsdncSafety.AttributeNamesTheLibrariesRefuseAreUsageErrors" 25
  "dsdnc.cf_rules" 20
  "FaultTest.SignalAtEachStepLeavesAllEarlierOrAllNewResults" 19
  "dsdplot.LargeDayTest.DayOfManyVariablesIsRead" 18
  "dsdnc.DsdncSafety.FileSizeLimitIsOneLineWithTheReason" 16
  "dsdnc.season_tools.1" 15
  "dsdnc.season_tools.3" 15
  "dsdnc.season_tools.4" 15
  "dsdnc.DsdncSafety.OutOfMemoryLeavesTheEarlierResults" 15
  "cluster.slurm_job_array" 15
  "dsdnc.season_map" 15
  "dsdplot.MemoryLimitTest.EveryOutcomeIsOneLineOrTheWholeResult" 14
  "TrueReasonsTest.AFullQuotaAtTheCreationOfAFile" 13
  "dsdplot.ReadTimeoutTest.ReadingProcessWithoutAnswerIsEnded" 13
  "dsdplot.MalformedTimeAxisTest.DayPageRefusesATimeAxisOfNoSingleDay" 12
  "dsdplot.MalformedDayBaseTest.UnspoiledDaysAreDrawn" 12
  "dsdplot.UndrawableValuesTest.PagesLeaveThemOut" 12
  "dsdplot.MalformedDayStopTest.NoReadingProcessOutlivesAStoppedDsdplot" 11
  "FaultTest.TwoRunsIntoOneFolderLeaveOneWholeSet" 10
  "dsdplot.CheckedFileTest.FifoPutInPlaceAfterTheCheckIsNotWhatIsRead" 10
)
list(LENGTH dsdeval_long_tests length)
math(EXPR last "${length} - 1")
foreach(place RANGE 0 ${last} 2)
  math(EXPR next "${place} + 1")
  list(GET dsdeval_long_tests ${place} name)
  list(GET dsdeval_long_tests ${next} seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
