#!/usr/bin/python3
"""The example day's files are what the previous writer made, for every reader.

tests/nc/data/previous_writer holds the two netCDF files of examples/day.dsd
as the previous writer of dsdnc made them (before its definitions, string
writes and chunk writes were made cheaper). The writer of today must give
files that no reader tells apart from those:

- xarray: identical() under the netcdf4 and the h5netcdf engine, decoded and
  undecoded (values, dimensions, coordinates, attributes and encodings'
  effects);
- netCDF4: every variable's raw values (no mask, no scale) bit for bit, its
  type, dimensions, fill value, chunking, filters, and its attributes in
  their order; the dimensions with their lengths and unlimitedness; the
  global attributes in their order;
- h5py: the same datasets, and each dimension scale attached to the same
  datasets (which h5netcdf needs);
- ncdump -h: the same text;
- dsdplot: byte-identical pages from either pair;
- the HDF5 superblock of a version that HDF5 1.8 readers read (0 to 2).

The `source` attribute names the version of dsdnc; where the version has
changed since the reference, only that number may differ.

A change of the evaluation or the physics changes the values, and with them
the reference: it is then made again by the writer of the main line, with
`dsdnc day.dsd` run in a folder holding a copy of examples/day.dsd (the call
that its `history` names).

Usage: previous_writer_test.py --dsdnc EXE --dsdplot EXE --source DIR
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import h5py
import netCDF4
import numpy as np
import xarray as xr

ARGS = None
SUFFIXES = ("01", "05")


def source_of(ds_attrs):
    return re.sub(r"^dsdnc \S+$", "dsdnc VERSION", ds_attrs.get("source", ""))


class PreviousWriterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="dsdnc-previous-"))
        cls.new = cls.tmp / "new"
        cls.old = cls.tmp / "old"
        cls.new.mkdir()
        cls.old.mkdir()
        shutil.copy(Path(ARGS.source) / "examples" / "day.dsd", cls.new / "day.dsd")
        # The same call as the one that made the reference (its history).
        subprocess.run([ARGS.dsdnc, "day.dsd"], cwd=cls.new, check=True,
                       stdout=subprocess.DEVNULL)
        reference = Path(ARGS.source) / "tests" / "nc" / "data" / "previous_writer"
        for suffix in SUFFIXES:
            shutil.copy(reference / f"day_c.{suffix}.nc", cls.old / f"day_c.{suffix}.nc")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def pairs(self):
        for suffix in SUFFIXES:
            name = f"day_c.{suffix}.nc"
            yield name, self.new / name, self.old / name

    # Guards against a change of the writer that any xarray user would see:
    # a value, a coordinate, an attribute or a dimension of either engine.
    def test_xarray_identical_under_both_engines(self):
        for name, new, old in self.pairs():
            for engine in ("netcdf4", "h5netcdf"):
                for decode in (True, False):
                    with self.subTest(file=name, engine=engine, decode=decode):
                        with xr.open_dataset(new, engine=engine, decode_cf=decode) as a, \
                                xr.open_dataset(old, engine=engine, decode_cf=decode) as b:
                            a.attrs["source"] = source_of(a.attrs)
                            b.attrs["source"] = source_of(b.attrs)
                            self.assertTrue(a.identical(b), f"{name} differs under {engine}")

    # Guards against differences that xarray hides: raw stored bits, the
    # order of attributes, chunking, filters, fill values, unlimited axes.
    def test_netcdf4_sees_the_same_file(self):
        for name, new, old in self.pairs():
            with self.subTest(file=name), netCDF4.Dataset(new) as a, netCDF4.Dataset(old) as b:
                self.assertEqual(a.data_model, b.data_model)
                self.assertEqual(
                    [(d.name, len(d), d.isunlimited()) for d in a.dimensions.values()],
                    [(d.name, len(d), d.isunlimited()) for d in b.dimensions.values()])
                globals_a = {k: a.getncattr(k) for k in a.ncattrs()}
                globals_b = {k: b.getncattr(k) for k in b.ncattrs()}
                globals_a["source"] = source_of(globals_a)
                globals_b["source"] = source_of(globals_b)
                self.assertEqual(list(globals_a), list(globals_b))
                self.assertEqual(globals_a, globals_b)
                self.assertEqual(list(a.variables), list(b.variables))
                for var in a.variables:
                    va, vb = a.variables[var], b.variables[var]
                    va.set_auto_maskandscale(False)
                    vb.set_auto_maskandscale(False)
                    self.assertEqual(va.dtype, vb.dtype, var)
                    self.assertEqual(va.dimensions, vb.dimensions, var)
                    self.assertEqual(va.chunking(), vb.chunking(), var)
                    self.assertEqual(va.filters(), vb.filters(), var)
                    self.assertEqual(va.ncattrs(), vb.ncattrs(), var)
                    for att in va.ncattrs():
                        np.testing.assert_array_equal(va.getncattr(att), vb.getncattr(att),
                                                      f"{var}:{att}")
                    xa, xb = va[...], vb[...]
                    if va.dtype == str:
                        self.assertEqual(np.asarray(xa).tolist(), np.asarray(xb).tolist(), var)
                    else:
                        self.assertEqual(np.asarray(xa).tobytes(), np.asarray(xb).tobytes(), var)

    # Guards against dimension scales attached to other datasets than
    # before (h5netcdf refuses a file without them) and against a newer
    # superblock than HDF5 1.8 reads.
    def test_hdf5_scales_and_superblock(self):
        def attachments(path):
            found = {}
            with h5py.File(path, "r") as f:
                self.assertLessEqual(f.id.get_create_plist().get_version()[0], 2)
                for key, dataset in f.items():
                    dims = []
                    for dim in dataset.dims:
                        dims.append(sorted(scale.name for scale in dim.values()))
                    found[key] = dims
            return found
        for name, new, old in self.pairs():
            with self.subTest(file=name):
                self.assertEqual(attachments(new), attachments(old))

    # Guards against a header change that ncdump's users would see.
    def test_ncdump_header(self):
        for name, new, old in self.pairs():
            with self.subTest(file=name):
                a = subprocess.run(["ncdump", "-h", str(new)], capture_output=True, text=True,
                                   check=True).stdout
                b = subprocess.run(["ncdump", "-h", str(old)], capture_output=True, text=True,
                                   check=True).stdout
                a = re.sub(r'source = "dsdnc [^"]*"', "source", a)
                b = re.sub(r'source = "dsdnc [^"]*"', "source", b)
                self.assertEqual(a, b)

    # Guards against a change that dsdplot draws differently.
    def test_dsdplot_pages_byte_identical(self):
        for name, new, old in self.pairs():
            with self.subTest(file=name):
                pages = []
                for path in (new, old):
                    page = path.with_suffix(".svg")
                    subprocess.run([ARGS.dsdplot, "--output", str(page), str(path)], check=True,
                                   stdout=subprocess.DEVNULL)
                    pages.append(page.read_bytes())
                self.assertEqual(pages[0], pages[1])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dsdnc", required=True)
    parser.add_argument("--dsdplot", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
