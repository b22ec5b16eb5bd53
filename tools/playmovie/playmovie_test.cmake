# playmovie without a player: a movie assembled from tiny asc movies has the
# tag order the play tests rely on, and bad manifests or inputs end in one
# error line and a non-zero exit.
#   cmake -DPLAYMOVIE=... -DASC=... -DSWFTOOL=... -DWORK=DIR -P playmovie_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# asc, with the header the main movie is to pass on.
function(compile out)
  run(${ASC} --uncompressed ${HEADER} -o ${out} ${ARGN})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "asc ${out}: ${err}")
  endif()
endfunction()

file(WRITE ${WORK}/Eng.as "class Eng { function Eng() {} }\n")
file(WRITE ${WORK}/Lib.as "class Lib { function Lib() {} }\n")
foreach(name engine main frame)
  file(WRITE ${WORK}/${name}.as "trace(\"${name}\");\n")
endforeach()
file(WRITE ${WORK}/stop.as "stop();\n")
file(WRITE ${WORK}/empty.as "\n")

# Engine and main movie both define a class sprite with id 1; the engine
# keeps asc's default header.
set(HEADER)
compile(engine.swf Eng.as engine.as)
set(HEADER --swf-version 7 --size 320x240 --frame-rate 12)
compile(main.swf Lib.as main.as)
compile(frame.swf frame.as)
compile(stop.swf stop.as)
compile(empty.swf empty.as)

file(WRITE ${WORK}/ok.manifest [=[
# a comment line
out    "out put.swf"   # blanks in a quoted path
main   main.swf
engine engine.swf
sprite Clip stop.swf - empty.swf
frame  S1 frame.swf
frame  -  -
frame  "S 3" frame.swf
]=])
run(${PLAYMOVIE} ok.manifest)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "playmovie failed: ${err}")
endif()

run(${SWFTOOL} info "out put.swf")
foreach(want "signature  FWS" "version    7" "0 0 6400 4800 twips" "rate       12 fps" "frames     3")
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "header: \"${want}\" missing in\n${out}")
  endif()
endforeach()

# Tags and actions with sizes and ids left out.
run(${SWFTOOL} dump "out put.swf" --actions)
string(REGEX REPLACE " size [0-9]+" "" dump "${out}")
string(REGEX MATCHALL "DefineSprite \\(39\\) id [0-9]+" sprites "${dump}")
list(REMOVE_DUPLICATES sprites)
list(LENGTH sprites distinct)
if(NOT distinct EQUAL 3)
  message(FATAL_ERROR "engine, main and Clip sprites need distinct ids: ${sprites}")
endif()
string(REGEX REPLACE " id [0-9]+" "" dump "${dump}")
# The class blocks' init scripts are asc's business.
string(REPLACE "\n" ";" lines "${dump}")
set(dump "")
set(skip FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^    ")
    if(skip)
      continue()
    endif()
  else()
    set(skip FALSE)
  endif()
  if(line MATCHES "^DoInitAction")
    set(skip TRUE)
  endif()
  string(APPEND dump "${line}\n")
endforeach()
set(want [=[
SetBackgroundColor (9)
DefineSprite (39)
  End (0)
ExportAssets (56)
DoInitAction (59)
DoAction (12)
    Push "engine"
    Trace
DefineSprite (39)
  End (0)
ExportAssets (56)
DoInitAction (59)
DefineSprite (39)
  DoAction (12)
      Stop
  ShowFrame (1)
  ShowFrame (1)
  ShowFrame (1)
  End (0)
ExportAssets (56)
FrameLabel (43)
DoAction (12)
    Push "main"
    Trace
    Push "frame"
    Trace
ShowFrame (1)
ShowFrame (1)
FrameLabel (43)
DoAction (12)
    Push "frame"
    Trace
ShowFrame (1)
End (0)

]=])
if(NOT dump STREQUAL want)
  message(FATAL_ERROR "tag order:\n${dump}\nwanted:\n${want}")
endif()

# Bad manifests and inputs: {manifest | expected message}.
file(WRITE ${WORK}/notswf.swf "not a movie")
set(cases
  "main main.swf|no out directive"
  "out o.swf|no main directive"
  "out o.swf\nout p.swf|:2: out given twice"
  "out o.swf\nmain main.swf\nspin x|:3: unknown directive spin"
  "out o.swf\nmain main.swf\nframe S1|:3: frame takes 2 field"
  "out o.swf\nmain main.swf\nsprite Clip|:3: sprite takes a name and at least one frame"
  "out o.swf\nmain main.swf\nsprite A -\nsprite A -|:4: sprite A given twice"
  "out \"o.swf\nmain main.swf|:1: unclosed quote"
  "out o.swf\nmain missing.swf|missing.swf"
  "out o.swf\nmain notswf.swf|notswf.swf: not an SWF movie"
  "out o.swf\nmain main.swf\nengine notswf.swf|notswf.swf: not an SWF movie"
  "out o.swf\nmain main.swf\nframe S1 notswf.swf|notswf.swf: not an SWF movie"
  "out no/such/dir/o.swf\nmain main.swf|no/such/dir/o.swf")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 text)
  list(GET parts 1 message)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${WORK}/bad.manifest "${text}\n")
  run(${PLAYMOVIE} bad.manifest)
  string(FIND "${err}" "${message}" at)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines count)
  if(rc EQUAL 0 OR at EQUAL -1 OR NOT count EQUAL 1 OR NOT err MATCHES "^playmovie: ")
    message(FATAL_ERROR "manifest\n${text}\nexit ${rc}, stderr: ${err}wanted one line with: ${message}")
  endif()
endforeach()
