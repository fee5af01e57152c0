# Speed of the parameter data tree on a large generated project. Run by hand, not by CTest:
#   build/bench/harlo_datatree_bench
find_package(benchmark REQUIRED)
add_executable(harlo_datatree_bench ${CMAKE_CURRENT_LIST_DIR}/DataTreeBench.cpp)
set_target_properties(harlo_datatree_bench PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(harlo_datatree_bench PRIVATE harlo_framework benchmark::benchmark)
