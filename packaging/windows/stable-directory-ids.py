#!/usr/bin/python3
"""Gives the folders of a wixl-heat fragment (standard input) ids made from their paths, on standard output.

wixl-heat (msitools 0.101) names files and components after their paths but folders at random, so two runs over
the same files would make two different installers.
"""

import hashlib
import sys
import xml.etree.ElementTree as ET

WIX = "http://schemas.microsoft.com/wix/2006/wi"


def name_folders(element, path):
    for child in element:
        if child.tag == f"{{{WIX}}}Directory":
            child_path = path + "/" + child.get("Name")
            child.set("Id", "dir" + hashlib.md5(child_path.encode("utf-8")).hexdigest().upper())
            name_folders(child, child_path)
        else:
            name_folders(child, path)


ET.register_namespace("", WIX)
tree = ET.parse(sys.stdin)
name_folders(tree.getroot(), "")
tree.write(sys.stdout, encoding="unicode", xml_declaration=True)
sys.stdout.write("\n")
