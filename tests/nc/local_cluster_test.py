#!/usr/bin/python3
"""The local dask.distributed cluster of docs/campaign_recipe.py listens on
127.0.0.1 alone: the scheduler, the workers, the nannies and the dashboard.

A cluster started with defaults binds its dashboard (and, without `host`,
its scheduler) to every address, which on a shared machine or a cluster's
login node opens the archive's analysis to the network. Every listening
socket of this process and of its children is looked up while the cluster
runs; the scheduler and the dashboard must be among them.

Usage: local_cluster_test.py RECIPE
"""
import importlib
import sys
from pathlib import Path

import psutil


def listening(process):
    """The addresses the process and its children listen on."""
    found = []
    for p in [process, *process.children(recursive=True)]:
        try:
            connections = p.connections(kind="inet")
        except psutil.NoSuchProcess:
            continue
        found += [c.laddr for c in connections if c.status == psutil.CONN_LISTEN]
    return found


def main():
    recipe_path = Path(sys.argv[1]).resolve()
    sys.path.insert(0, str(recipe_path.parent))
    recipe = importlib.import_module(recipe_path.stem)
    with recipe.local_cluster(2) as cluster:
        addresses = listening(psutil.Process())
        dashboard = cluster.dashboard_link
    failed = False
    if len(addresses) < 2:
        print(f"fewer listening sockets than a scheduler and a dashboard: {addresses}",
              file=sys.stderr)
        failed = True
    for address in addresses:
        if address.ip != "127.0.0.1":
            print(f"listens on {address.ip}:{address.port}", file=sys.stderr)
            failed = True
    if "127.0.0.1" not in dashboard:
        print(f"the dashboard is at {dashboard}", file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
