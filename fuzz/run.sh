#!/usr/bin/env bash
echo "fuzz: nothing yet"
