# What the long and the timing-bound test cases ask of the machine, told to CTest so that
# `ctest -j N` on any number of cores neither starves them nor leaves them to the end.
# Keyed by test program; each value is a GoogleTest filter (patterns joined by ':').
#
# TWO_CORES: cases that keep two cores busy (a solver's threads, two jobs at once) or whose checks
# count real time (a time limit, the stop's grace time): CTest gives each two of its -j slots,
# so on two cores such a case runs alone and on more it always finds a core free.
# LONG: cases of long walls on one core: started first (COST), so the suite's wall is not their
# length added at its end.
# A case is in one of the two lists.

set(HARLO_TWO_CORES_orla_cube_tests "CubeAccuracy.*:CubeEngine.TwoSignalsWithAReturnGiveAThreeByThreeMatrix")
set(HARLO_LONG_orla_qst_tests "QstAccuracyTest.CoaxialLineThroughBothFlows:Thicknesses/ThinStrip.*")
set(HARLO_LONG_orla_program_tests
    "Cases/SliverLine.*:Cases/ThinLayerLine.*:LineTableErrors.CubeBusSolvesUnderTheLimitAsWithout:OutlineRun.TouchingHalvesOfAShieldAreRefusedBeforeAnySolveUnderSurfaceR:TrapezoidRoad.KeysGiveThePolygonsLineOnEverySolverModeAndSetting")
set(HARLO_LONG_orla_front_end_tests "OrlaRunSpOutputTest.SlantedTrapezoidGivesItsOutlinesLineOnTheEquivalentCircuit")
set(HARLO_LONG_orla_induct_tests "InductSolveTest.SquareBarResistanceFollowsSurfaceResistance")
set(HARLO_TWO_CORES_harlo_engine_runs_tests
    "StoppedGroup.*:TerminateRequest/StoppedLauncher.*:SshScpTest.TimeLimitAbortsScpWithMinusOne:RunProcessAndWait.AbortKillsTheChildAndReturnsMinusOne:ConverterFixture.ConverterPastTheLimitIsKilledBeforeItWrites:ConverterFixture.ConverterThatIgnoresTheTerminateRequestIsKilledBeforeTheResult")
set(HARLO_TWO_CORES_harlo_app_services_tests
    "SignalEndsRuns.AConverterPastItsTimeLimitIsKilledBeforeTheUpdateEnds:KilledWorkbench.*:EngineStopJourney.*")

# The CTest cost of a case started first: above every measured case.
set(HARLO_LONG_TEST_COST 1000)
