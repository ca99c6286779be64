# Plays the fixture kitchen with homelife-run and its input script from a fresh settings
# folder; passes when the run exits 0 with the activity completed and no error line.
#   cmake -DRUNNER=<homelife-run> -DFIXTURE=<tests/e2e/kitchen> -DWORK=<scratch dir> -P run_kitchen.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${RUNNER} Kitchen --content ${FIXTURE}/content --input ${FIXTURE}/content/scripts/kitchen.json
          --frames 1200 --network up --settings ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "homelife-run exited with ${rc}")
endif()
if(NOT out MATCHES "StrawberryShake Activity Completed")
  message(FATAL_ERROR "the activity did not complete")
endif()
if(err MATCHES "[^\n]")
  message(FATAL_ERROR "the run wrote warnings or errors")
endif()
