# The notation of the condition dialog (src/WhereNotation.*) as a static library without Qt: the add-on links
# it, and the fuzz build, which has neither Qt nor the add-ons, includes this file to build it for its
# target. It links nothing with Qt, so a Qt header in the notation fails to build here already.
add_library(sw_clientkit_notation STATIC ${CMAKE_CURRENT_LIST_DIR}/src/WhereNotation.cpp)
target_include_directories(sw_clientkit_notation PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(sw_clientkit_notation PUBLIC sw_data sw_core)
set_target_properties(sw_clientkit_notation PROPERTIES AUTOMOC OFF CXX_VISIBILITY_PRESET hidden
                                                       VISIBILITY_INLINES_HIDDEN ON)
