# The widget-free library stays below the window: none of its sources includes a header of the
# window's library (its own headers, the generated forms) or of Qt Gui or Qt Widgets, and it
# links neither. Above it the window and its pages reach the device through the session alone:
# none of them includes a link's header, and no page includes the window's.
# cmake -DSESSION_SOURCES=... -DCORE_HEADERS=... -DGUI_HEADER_DIRS=... -DSESSION_LINKS=...
#       -DVIEW_SOURCES=... -P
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
        get_filename_component(base ${included} NAME)
        if(included MATCHES "^link/")
            list(APPEND failures "${source}: ${included}")
        elseif(source MATCHES "/pages/[^/]+$" AND (included STREQUAL "app/km_configuration_tool.h"
                                                   OR base STREQUAL "ui_km_configuration_tool.h"))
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
    message(FATAL_ERROR "A layer reaches past the one below it:\n  ${text}")
endif()
list(LENGTH SESSION_SOURCES count)
list(LENGTH VIEW_SOURCES view_count)
message(STATUS "${count} sources of the widget-free library and ${view_count} of the window and \
its pages checked")
