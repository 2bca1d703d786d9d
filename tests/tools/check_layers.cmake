# The program's folders are layers, each above the ones it may include (ranks below); a folder
# includes none beside or above it. The widget-free library stays below the window: none of its
# sources includes a header of the window's library (its own headers, the generated forms) or of
# Qt Gui or Qt Widgets, and it links neither. The window and its pages reach the device through
# the session alone: none of them includes a link's header, and no page the window's form.
# cmake -DSOURCE_DIR=... -DSESSION_SOURCES=... -DGUI_HEADERS=... -DGUI_HEADER_DIRS=...
#       -DSESSION_LINKS=... -DVIEW_SOURCES=... -P
cmake_minimum_required(VERSION 3.25)

# out: the names that the source's #include lines give
function(included_by source out)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    set(names "")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included
                             "${line}")
        list(APPEND names ${included})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

set(forbidden "")
foreach(header IN LISTS GUI_HEADERS)
    get_filename_component(dir ${header} DIRECTORY)
    get_filename_component(folder ${dir} NAME)
    get_filename_component(name ${header} NAME)
    list(APPEND forbidden "${folder}/${name}")
endforeach()
# The include path of Qt Widgets names Qt Core's folder too.
list(FILTER GUI_HEADER_DIRS INCLUDE REGEX "/Qt(Gui|Widgets)/?$")
foreach(dir IN LISTS GUI_HEADER_DIRS)
    file(GLOB names RELATIVE ${dir} ${dir}/Q*)
    list(APPEND forbidden ${names})
endforeach()

set(failures "")
foreach(source IN LISTS SESSION_SOURCES)
    included_by(${source} includes)
    foreach(included IN LISTS includes)
        get_filename_component(base ${included} NAME)
        if(base MATCHES "^ui_" OR included IN_LIST forbidden OR base IN_LIST forbidden)
            list(APPEND failures "${source}: ${included}")
        endif()
    endforeach()
endforeach()
foreach(source IN LISTS VIEW_SOURCES)
    included_by(${source} includes)
    foreach(included IN LISTS includes)
        # A page knows nothing of the window's frame, its generated form included.
        if(included MATCHES "^link/" OR (source MATCHES "/pages/[^/]+$"
                                         AND included MATCHES "(^|/)ui_km_configuration_tool\\.h$"))
            list(APPEND failures "${source}: ${included}")
        endif()
    endforeach()
endforeach()

# Lowest first. km_session: platform .. session; on it the command line, and beside that the
# window's library: shared widget pieces and the forms, then the wizard and the pages, then the
# window (app/, with main.cpp, which starts either).
set(ranks platform=0 log=1 device=1 link=1 settingsfile=2 usr=2 session=3 cli=4 forms=4
          wizard=5 pages=5 app=6)
set(folders "")
foreach(entry IN LISTS ranks)
    string(REPLACE "=" ";" entry ${entry})
    list(GET entry 0 folder)
    list(GET entry 1 rank)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
endforeach()
set(folder_count 0)
foreach(folder IN LISTS folders)
    file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    math(EXPR folder_count "${folder_count} + 1")
    foreach(source IN LISTS sources)
        included_by(${source} includes)
        foreach(included IN LISTS includes)
            if(NOT included MATCHES "^([a-z_]+)/")
                continue()
            endif()
            set(target ${CMAKE_MATCH_1})
            if(target STREQUAL folder OR NOT target IN_LIST folders)
                continue()
            endif()
            if(NOT rank_${target} LESS rank_${folder})
                file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
                list(APPEND failures "${name}: ${included}")
            endif()
        endforeach()
    endforeach()
endforeach()
# A source folder of the program that has no rank is a layer nobody placed.
file(GLOB top RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/CMakeLists.txt)
foreach(entry IN LISTS top)
    get_filename_component(folder ${entry} DIRECTORY)
    if(NOT folder IN_LIST folders AND NOT folder MATCHES "^(tests|sim|resources|packaging|build.*)$")
        list(APPEND failures "${folder}/ has no place among the layers")
    endif()
endforeach()

foreach(library IN LISTS SESSION_LINKS)
    if(library MATCHES "Qt6::(Gui|Widgets)")
        list(APPEND failures "km_session links ${library}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "A layer reaches past the one below it:\n  ${text}")
endif()
list(LENGTH SESSION_SOURCES count)
list(LENGTH VIEW_SOURCES view_count)
message(STATUS "${folder_count} layers, ${count} sources of the widget-free library and \
${view_count} of the window and its pages checked")
