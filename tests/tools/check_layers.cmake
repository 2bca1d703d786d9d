# The widget-free library stays below the window: none of its sources includes a header of the
# window's library (its own headers, the generated forms) or of Qt Gui or Qt Widgets, and it
# links neither.
# cmake -DSESSION_SOURCES=... -DCORE_HEADERS=... -DGUI_HEADER_DIRS=... -DSESSION_LINKS=... -P
cmake_minimum_required(VERSION 3.25)

set(forbidden "")
foreach(header IN LISTS CORE_HEADERS)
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
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included
                             "${line}")
        get_filename_component(base ${included} NAME)
        if(base MATCHES "^ui_" OR included IN_LIST forbidden OR base IN_LIST forbidden)
            list(APPEND failures "${source}: ${included}")
        endif()
    endforeach()
endforeach()
foreach(library IN LISTS SESSION_LINKS)
    if(library MATCHES "Qt6::(Gui|Widgets)")
        list(APPEND failures "km_session links ${library}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The widget-free library reaches above itself:\n  ${text}")
endif()
list(LENGTH SESSION_SOURCES count)
message(STATUS "${count} sources of the widget-free library checked")
