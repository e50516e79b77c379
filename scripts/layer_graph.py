#!/usr/bin/env python3
"""The layer graph of docs/architecture.md, made from the build.

CMake writes BUILD/layer_graph.txt at every configure (cmake/LayerGraph.cmake):
one line per library and program, "target: dependency...". This script
renders it in layer order, the libraries that stand on nothing first, and
puts it into the page between its two marker lines, or checks that it is
there.

usage: layer_graph.py BUILD/layer_graph.txt                 print the graph
       layer_graph.py --check BUILD/layer_graph.txt PAGE.md  exit 1 when the page differs
       layer_graph.py --write BUILD/layer_graph.txt PAGE.md  put the graph into the page
"""
import difflib
import sys

BEGIN = "<!-- layer graph: made by scripts/layer_graph.py from the build; do not edit -->"
END = "<!-- end of the layer graph -->"


def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            target, _, deps = line.partition(":")
            graph[target.strip()] = deps.split()
    return graph


def layer_order(graph):
    """Targets with their dependencies before them; ties by name."""
    level = {}

    def depth(target, seen=()):
        if target in level:
            return level[target]
        if target in seen:
            sys.exit(f"layer_graph.py: a cycle through {target}")
        inner = [depth(d, seen + (target,)) for d in graph.get(target, []) if d in graph]
        level[target] = 1 + max(inner, default=-1)
        return level[target]

    for target in graph:
        depth(target)
    return sorted(graph, key=lambda t: (level[t], t))


def render(graph):
    order = layer_order(graph)
    width = max(len(t) for t in order)
    lines = ["```text"]
    for target in order:
        deps = graph[target]
        ours = [d for d in deps if d in graph]
        outside = [d for d in deps if d not in graph]
        ours.sort(key=order.index, reverse=True)
        shown = ", ".join(ours + outside) if deps else "–"
        lines.append(f"{target.ljust(width)}  ──▶ {shown}")
    lines.append("```")
    return lines


def page_block(page):
    lines = page.splitlines()
    try:
        begin = lines.index(BEGIN)
        end = lines.index(END, begin)
    except ValueError:
        sys.exit(f"layer_graph.py: the page lacks the lines\n{BEGIN}\n{END}")
    return lines, begin, end


def main(argv):
    if len(argv) == 2:
        print("\n".join(render(read_graph(argv[1]))))
        return 0
    if len(argv) != 4 or argv[1] not in ("--check", "--write"):
        sys.exit(__doc__)
    graph = render(read_graph(argv[2]))
    with open(argv[3], encoding="utf-8") as f:
        page = f.read()
    lines, begin, end = page_block(page)
    shown = lines[begin + 1 : end]
    if argv[1] == "--write":
        lines[begin + 1 : end] = graph
        with open(argv[3], "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return 0
    if shown == graph:
        print("PASS: the page shows the layer graph of the build")
        return 0
    print(f"FAIL: the layer graph in {argv[3]} is not the build's. Run")
    print(f"  scripts/layer_graph.py --write {argv[2]} {argv[3]}")
    print("and check that the new graph is what you meant:")
    sys.stdout.writelines(
        difflib.unified_diff([l + "\n" for l in shown], [l + "\n" for l in graph], "page", "build"))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
