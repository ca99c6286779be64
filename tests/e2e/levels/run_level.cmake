# Plays one shipped input script with homelife-run from the splash (or from SCENE), on a fresh
# settings folder; passes when the run exits 0 (the script reached its end: no error line, no
# wait cut off).
#   cmake -DRUNNER=<homelife-run> -DSCRIPT=<content/scripts/*.json> -DWORK=<scratch dir> [-DSCENE=<name>] -P run_level.cmake
if(NOT SCENE)
  set(SCENE Splash)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${RUNNER} ${SCENE} --input ${SCRIPT} --frames 30000 --network up --settings ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message("${out}${err}")
  message(FATAL_ERROR "homelife-run exited with ${rc}")
endif()
